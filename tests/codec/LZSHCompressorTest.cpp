/*
 * Drives the compressor through in-memory readers and writers and compares streams byte for byte.
 * Pack and Unpack build a new TLZSHCompressor on each call, so they serve as the reference when a
 * test reuses one object for several streams. The tests go from recorded streams and round trips,
 * through thread count, reuse and limits, to failing ends, cancelling and damaged or hand-built
 * streams. Decoding is told the expanded size through the job, so tests vary that size separately
 * from the data.
 */
#include "codec/LZSHCompressor.h"

#include "codec/LZSHCodeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestNames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// SORVANE_TEST_DATA has to be defined by the build as a path string. The .in, .lzsh and .out files
// read below sit in its lzsh folder.
const std::filesystem::path GoldenDir = std::filesystem::path(SORVANE_TEST_DATA) / "lzsh";

// A file that cannot be opened records a failure but does not stop the caller, which goes on with
// an empty vector.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps whatever reached the writer next to the status, so that tests can also check the partial
// output of a run that failed.
struct Outcome {
    LZSHStatus status;
    Bytes bytes;
};

// The job's fields are the input length, the expanded size and the progress hook. Encoding has no
// use for a size known beforehand here, so 0 is passed.
Outcome Pack(const Bytes& input, int32_t depth = 256, int threads = 0) {
    TLZSHCompressor compressor;
    compressor.SearchLimit = depth;
    compressor.SearchThreads = threads;
    LZSHMemoryReader reader(input.data(), input.size());
    LZSHVectorWriter writer;
    const LZSHStatus status = compressor.Encode(writer, reader, {static_cast<int64_t>(input.size()), 0, {}});
    return {status, writer.bytes};
}

// The size is the expanded length the decoder is held to, not a hint: too small a value gives
// Overrun, too large a one Underrun.
Outcome Unpack(const Bytes& packed, int64_t size, bool asEncoded = false) {
    TLZSHCompressor compressor;
    LZSHMemoryReader reader(packed.data(), packed.size());
    LZSHVectorWriter writer;
    const LZSHStatus status =
        compressor.Decode(writer, reader, {static_cast<int64_t>(packed.size()), size, {}, asEncoded});
    // Checked on every call, so the byte count must also be right for streams that end in an
    // error.
    EXPECT_EQ(compressor.BytesWritten(), static_cast<int64_t>(writer.bytes.size()));
    return {status, writer.bytes};
}

// The output sequence of mt19937 is fixed by the standard, and taking it modulo the alphabet
// avoids the library-dependent distributions, so a seed gives the same bytes everywhere. An
// alphabet of 4 gives the values 0 to 3.
Bytes RandomBytes(std::size_t size, unsigned seed, int alphabet = 256) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random() % alphabet);
    }
    return bytes;
}

// The repository's own sources, in a fixed order: real text with real matches.
Bytes SourceText() {
    // Climbs two levels, as from root/tests/data to root, then down to src. The macro's path must
    // not end in a slash, since the first parent_path would then drop only the slash.
    const std::filesystem::path root = std::filesystem::path(SORVANE_TEST_DATA).parent_path().parent_path() / "src";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no specified order. Without the sort the text, and with it the
    // compressed sizes compared below, could differ between machines.
    std::sort(files.begin(), files.end());
    Bytes text;
    for (const auto& path : files) {
        const Bytes file = ReadFile(path);
        text.insert(text.end(), file.begin(), file.end());
    }
    return text;
}

// ------------------------------------------------------------ golden streams

struct GoldenCase {
    const char* name;
    // The search limit the stream was recorded with. Packing must use the same one, as the limit
    // can change which matches are found and so the bytes.
    int32_t depth;
};

// Found by googletest through argument-dependent lookup. Without it a failing case would be shown
// as the raw bytes of the struct, which hold a pointer and so tell the reader nothing.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class LZSHGolden : public ::testing::TestWithParam<GoldenCase> {};

// Unpacks the recorded stream rather than the one just packed, so the decoder is measured against
// the file even when the encoder's output has changed. A packing error ends the test at once,
// while differing bytes still let the other thread count and the decoder run.
TEST_P(LZSHGolden, EncodesToTheRecordedStreamAndBack) {
    const Bytes input = ReadFile(GoldenDir / (std::string(GetParam().name) + ".in"));
    const Bytes golden = ReadFile(GoldenDir / (std::string(GetParam().name) + ".lzsh"));
    for (const int threads : {1, 2}) {
        const Outcome packed = Pack(input, GetParam().depth, threads);
        ASSERT_EQ(packed.status, LZSHStatus::Ok);
        EXPECT_EQ(packed.bytes, golden) << threads << " search threads";
    }
    const Outcome unpacked = Unpack(golden, static_cast<int64_t>(input.size()));
    EXPECT_EQ(unpacked.status, LZSHStatus::Ok);
    EXPECT_EQ(unpacked.bytes, input);
}

INSTANTIATE_TEST_SUITE_P(Streams, LZSHGolden,
                         ::testing::Values(GoldenCase{"single", 256}, GoldenCase{"abc", 256}, GoldenCase{"run300", 256},
                                           GoldenCase{"eight_items", 256}, GoldenCase{"first_item", 256},
                                           GoldenCase{"text", 256}, GoldenCase{"text_depth1", 1},
                                           GoldenCase{"runs", 256}, GoldenCase{"mixed", 64}),
                         [](const auto& info) { return TestName(info.param.name); });

// Checks one direction only: the recorded stream is expanded and compared with its .out file, and
// nothing is packed.
TEST(LZSHGoldenDecode, ReadsCodesOfTwentyBits) {
    const Bytes expected = ReadFile(GoldenDir / "fibonacci_items.out");
    const Outcome unpacked =
        Unpack(ReadFile(GoldenDir / "fibonacci_items.lzsh"), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(unpacked.status, LZSHStatus::Ok);
    EXPECT_EQ(unpacked.bytes, expected);
}

// ------------------------------------------------------------ round trips

struct RoundTripCase {
    const char* name;
    Bytes input;
    int32_t depth;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class LZSHRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A stream that could not be packed is not worth expanding, hence the ASSERT. The contents are
// compared inside EXPECT_TRUE so that a mismatch reports two sizes instead of printing long byte
// vectors.
TEST_P(LZSHRoundTrip, ExpandsToTheInput) {
    const RoundTripCase& c = GetParam();
    const Outcome packed = Pack(c.input, c.depth);
    ASSERT_EQ(packed.status, LZSHStatus::Ok);
    const Outcome unpacked = Unpack(packed.bytes, static_cast<int64_t>(c.input.size()));
    EXPECT_EQ(unpacked.status, LZSHStatus::Ok);
    EXPECT_TRUE(unpacked.bytes == c.input) << "expanded " << unpacked.bytes.size() << " of " << c.input.size();
}

Bytes Repeated(std::size_t size, uint8_t value) { return Bytes(size, value); }

// Counts from 0 to period - 1 and starts again: period 7 gives 0 1 2 3 4 5 6 0 1, so from the
// eighth byte on each one equals the byte seven places back. Periods above 256 would not repeat as
// asked, because the value is cut to a byte.
Bytes Sawtooth(std::size_t size, int period) {
    Bytes bytes(size);
    for (std::size_t k = 0; k < size; ++k) {
        bytes[k] = static_cast<uint8_t>(k % period);
    }
    return bytes;
}

// The braces {0x7F} and {0} are lists of one byte, not sizes, so ZeroByte is a single zero and not
// an empty input. Empty input has its own test, since it is checked for more than the round trip.
INSTANTIATE_TEST_SUITE_P(Inputs, LZSHRoundTrip,
                         ::testing::Values(RoundTripCase{"OneByte", {0x7F}, 256}, RoundTripCase{"ZeroByte", {0}, 256},
                                           RoundTripCase{"RepeatedByte", Repeated(200000, 'x'), 256},
                                           RoundTripCase{"RepeatedZeros", Repeated(70000, 0), 64},
                                           RoundTripCase{"RandomBytes", RandomBytes(100000, 1), 256},
                                           RoundTripCase{"SmallAlphabet", RandomBytes(150000, 2, 4), 128},
                                           RoundTripCase{"HistoryEdge", RandomBytes(16384 + 3, 3, 16), 64},
                                           RoundTripCase{"ShortPeriods", Sawtooth(90000, 7), 256},
                                           RoundTripCase{"SourceDepth64", SourceText(), 64},
                                           RoundTripCase{"SourceUnlimited", SourceText(), TLZSHCompressor::Unlimited}),
                         [](const auto& info) { return TestName(info.param.name); });

// The trees are split between two cores by hash; the stream must not show it,
// whatever the input's shape: several ranges and histories, runs that replace
// nodes, a depth limit that reorders trees, an end inside the last range.
TEST(LZSHCompressor, SearchOnOneCoreOrTwoGivesTheSameStream) {
    Bytes mixed = SourceText();
    const Bytes noise = RandomBytes(20000, 5, 3);
    // The source text must hold at least 30000 bytes for this position to be valid. The noise has
    // three distinct values, so the search passes from text to dense short matches and back, and
    // ends in a long run of spaces.
    mixed.insert(mixed.begin() + 30000, noise.begin(), noise.end());
    mixed.insert(mixed.end(), 9000, ' ');
    const struct {
        const char* name;
        Bytes input;
        int32_t depth;
    } cases[] = {
        {"source", SourceText(), 256},
        {"source, depth 1", SourceText(), 1},
        {"mixed", mixed, TLZSHCompressor::Unlimited},
        {"repeated byte", Repeated(100000, 'x'), 64},
        {"small alphabet", RandomBytes(70000, 2, 4), 128},
        {"two ranges and a byte", RandomBytes(8192 * 2 + 1, 4, 16), 256},
    };
    for (const auto& c : cases) {
        const Outcome one = Pack(c.input, c.depth, 1);
        const Outcome two = Pack(c.input, c.depth, 2);
        ASSERT_EQ(one.status, LZSHStatus::Ok) << c.name;
        EXPECT_TRUE(one.bytes == two.bytes) << c.name;
        // Two equal streams could still be equally wrong, so one of them is expanded and compared
        // with the input as well.
        EXPECT_EQ(Unpack(two.bytes, static_cast<int64_t>(c.input.size())).bytes, c.input) << c.name;
    }
}

// A writer that throws leaves the search on the helper thread mid-range; the
// object must still give the streams of a fresh one afterwards.
TEST(LZSHCompressor, ThrowingWriterLeavesTheObjectUsable) {
    class ThrowingWriter : public LZSHWriter {
    public:
        // Throws on the first write, so no output is ever accepted and the exception has to travel
        // out of Encode to the caller.
        bool Write(const uint8_t*, std::size_t) override { throw std::runtime_error("disk gone"); }
    };
    const Bytes text = SourceText();
    TLZSHCompressor compressor;
    compressor.SearchThreads = 2;
    LZSHMemoryReader reader(text.data(), text.size());
    ThrowingWriter thrower;
    EXPECT_THROW(compressor.Encode(thrower, reader, {static_cast<int64_t>(text.size()), 0, {}}), std::runtime_error);
    // The first reader has been consumed up to a point the test does not know, so the second
    // attempt needs a new one over the same bytes.
    LZSHMemoryReader again(text.data(), text.size());
    LZSHVectorWriter writer;
    ASSERT_EQ(compressor.Encode(writer, again, {static_cast<int64_t>(text.size()), 0, {}}), LZSHStatus::Ok);
    // SearchThreads is still 2 from above, while SearchLimit was never set. The comparison with a
    // depth of 256 therefore also holds the default limit to giving that same stream.
    EXPECT_TRUE(writer.bytes == Pack(text, 256, 2).bytes);
}

TEST(LZSHCompressor, DeeperSearchDoesNotLoseOnText) {
    const Bytes text = SourceText();
    const std::size_t shallow = Pack(text, 64).bytes.size();
    const std::size_t deep = Pack(text, TLZSHCompressor::Unlimited).bytes.size();
    // Greedy matching gives no strict guarantee byte for byte (a longer match
    // found earlier can cost a better one later), hence the small margin.
    EXPECT_LE(deep, shallow + shallow / 200);
    // Makes sure the text really compresses. On input without matches the two depths would give
    // nearly equal sizes and the comparison above would mean little.
    EXPECT_LT(shallow, text.size() / 2);
}

// Large and small inputs in turn: the trees, the split between cores and the
// window all start afresh with each stream.
TEST(LZSHCompressor, ReusedObjectGivesTheSameStream) {
    const Bytes large = SourceText();
    const Bytes medium = RandomBytes(5000, 9, 8);
    const Bytes small = RandomBytes(1000, 10, 8);
    TLZSHCompressor compressor;
    // Captures by reference, so all calls share the one compressor. It goes through Run with mode
    // 0 while Pack calls Encode, so the two entry points are held to the same stream too.
    auto pack = [&](const Bytes& input) {
        LZSHMemoryReader reader(input.data(), input.size());
        LZSHVectorWriter writer;
        EXPECT_EQ(compressor.Run(0, writer, reader, {static_cast<int64_t>(input.size()), 0, {}}), LZSHStatus::Ok);
        return writer.bytes;
    };
    // Sizes go both down and up: medium follows large and later small, small follows medium and
    // later large. State left by a longer stream or by a shorter one would show as a difference.
    for (const Bytes* input : {&large, &medium, &small, &large, &small, &medium}) {
        EXPECT_TRUE(pack(*input) == Pack(*input).bytes) << input->size() << " bytes";
    }
}

TEST(LZSHCompressor, EncodeReadsNoMoreThanTheInputLength) {
    const Bytes input = RandomBytes(1000, 4, 3);
    TLZSHCompressor compressor;
    LZSHMemoryReader reader(input.data(), input.size());
    LZSHVectorWriter writer;
    // The reader has 1000 bytes but the job says 600. Reading ahead to fill a buffer would take
    // bytes that belong to whatever follows, so BytesRead must be exactly 600.
    ASSERT_EQ(compressor.Encode(writer, reader, {600, 0, {}}), LZSHStatus::Ok);
    EXPECT_EQ(compressor.BytesRead(), 600);
    EXPECT_EQ(compressor.BytesWritten(), static_cast<int64_t>(writer.bytes.size()));
    EXPECT_EQ(Unpack(writer.bytes, 600).bytes, Bytes(input.begin(), input.begin() + 600));
}

// Positions are 32-bit: a longer input is refused before anything is read.
TEST(LZSHCompressor, EncodeRefusesInputsBeyondTwoGigabytes) {
    const Bytes input = RandomBytes(100, 4, 3);
    TLZSHCompressor compressor;
    LZSHMemoryReader reader(input.data(), input.size());
    LZSHVectorWriter writer;
    // Only the length in the job is too large; the reader holds 100 bytes. The refusal has to come
    // from the number alone, which also spares the test a buffer of two gigabytes.
    EXPECT_EQ(compressor.Encode(writer, reader, {LZSHMaxInput + 1, 0, {}}), LZSHStatus::TooLong);
    EXPECT_TRUE(writer.bytes.empty());
    EXPECT_EQ(compressor.BytesRead(), 0);
}

TEST(LZSHCompressor, EmptyInputGivesOneBlockWithTheEndMarker) {
    const Outcome packed = Pack({});
    ASSERT_EQ(packed.status, LZSHStatus::Ok);
    EXPECT_FALSE(packed.bytes.empty());
    // A size of 0 is valid here and gives Ok because the stream expands to nothing. The same size
    // for a stream with data is an Overrun.
    const Outcome unpacked = Unpack(packed.bytes, 0);
    EXPECT_EQ(unpacked.status, LZSHStatus::Ok);
    EXPECT_TRUE(unpacked.bytes.empty());
}

TEST(LZSHCompressor, RunRejectsUnknownModes) {
    TLZSHCompressor compressor;
    LZSHMemoryReader reader(nullptr, 0);
    LZSHVectorWriter writer;
    EXPECT_EQ(compressor.Run(2, writer, reader, {}), LZSHStatus::InvalidMode);
    EXPECT_EQ(compressor.Run(-1, writer, reader, {}), LZSHStatus::InvalidMode);
}

// ------------------------------------------------------------ failures

class FailingWriter : public LZSHWriter {
public:
    // Accepts writes until the room is used up. A write that does not fit is refused whole and
    // leaves the room as it was: with 1000, a write of 600 leaves 400, then one of 500 fails and
    // 400 remain.
    explicit FailingWriter(std::size_t room) : room_(room) {}
    bool Write(const uint8_t*, std::size_t size) override {
        if (size > room_) {
            return false;
        }
        room_ -= size;
        return true;
    }

private:
    std::size_t room_;
};

class FailingReader : public LZSHReader {
public:
    // A negative count means the source failed, as opposed to 0, which TricklingReader below
    // returns at the end of its data.
    std::ptrdiff_t Read(uint8_t*, std::size_t) override { return -1; }
};

TEST(LZSHCompressor, ReportsSinkAndSourceFailures) {
    // Uniformly random bytes do not compress, so both the packed and the expanded form are far
    // longer than the 1000 bytes the failing writer takes.
    const Bytes input = RandomBytes(300000, 5);
    const Bytes packed = Pack(input).bytes;
    // One object goes through all four failures, so an error of one run must not hide or change
    // the status of the next.
    TLZSHCompressor compressor;
    {
        LZSHMemoryReader reader(input.data(), input.size());
        FailingWriter writer(1000);
        EXPECT_EQ(compressor.Encode(writer, reader, {static_cast<int64_t>(input.size()), 0, {}}),
                  LZSHStatus::WriteFailed);
    }
    {
        LZSHMemoryReader reader(packed.data(), packed.size());
        FailingWriter writer(1000);
        EXPECT_EQ(compressor.Decode(writer, reader, {static_cast<int64_t>(packed.size()), 300000, {}}),
                  LZSHStatus::WriteFailed);
    }
    FailingReader failing;
    LZSHVectorWriter writer;
    EXPECT_EQ(compressor.Encode(writer, failing, {10, 0, {}}), LZSHStatus::ReadFailed);
    EXPECT_EQ(compressor.Decode(writer, failing, {10, 10, {}}), LZSHStatus::ReadFailed);
}

TEST(LZSHCompressor, ProgressHookSeesConsumedBytesAndCancels) {
    const Bytes input = RandomBytes(300000, 6, 32);
    const Bytes packed = Pack(input).bytes;
    TLZSHCompressor compressor;
    std::vector<int64_t> seen;
    LZSHMemoryReader reader(input.data(), input.size());
    LZSHVectorWriter writer;
    // Returning false lets the run go on and true cancels it. This hook only records the positions
    // it is given.
    const LZSHJob counting{static_cast<int64_t>(input.size()), 0, [&](int64_t done) {
                               seen.push_back(done);
                               return false;
                           }};
    ASSERT_EQ(compressor.Encode(writer, reader, counting), LZSHStatus::Ok);
    // Must stop the test, since back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), static_cast<int64_t>(input.size()));

    // Allows the given number of calls and cancels on the next: with 1, the first call counts down
    // to 0 and goes on, the second reaches -1 and returns true. The lambda is mutable to keep this
    // count. The input must be long enough for a second call, or the run would end with Ok.
    auto cancelAfter = [](int calls) { return [calls](int64_t) mutable { return --calls < 0; }; };
    LZSHMemoryReader again(input.data(), input.size());
    EXPECT_EQ(compressor.Encode(writer, again, {static_cast<int64_t>(input.size()), 0, cancelAfter(1)}),
              LZSHStatus::Cancelled);
    LZSHMemoryReader packedReader(packed.data(), packed.size());
    LZSHVectorWriter out;
    EXPECT_EQ(
        compressor.Decode(out, packedReader,
                          {static_cast<int64_t>(packed.size()), static_cast<int64_t>(input.size()), cancelAfter(1)}),
        LZSHStatus::Cancelled);
    // A decoder that noticed the cancelling only after expanding everything would still return the
    // right status; the shorter output shows that it stopped early.
    EXPECT_LT(out.bytes.size(), input.size());
}

TEST(LZSHDecode, CutOffStreamsAreTruncatedUnlessOnlyFillerIsLost) {
    const Bytes input = ReadFile(GoldenDir / "text.in");
    const Bytes packed = Pack(input).bytes;
    // Starts at 0, so a stream without a single byte must be reported as Truncated too.
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
        const Outcome unpacked =
            Unpack(Bytes(packed.begin(), packed.begin() + cut), static_cast<int64_t>(input.size()));
        // The filler after the end marker is never read, so losing only it is harmless.
        if (unpacked.status == LZSHStatus::Ok) {
            // At most three bytes may be missing: of 100 bytes, only cuts at 97, 98 and 99 can
            // still give Ok. The subtraction is unsigned and relies on the stream having at least
            // four bytes.
            EXPECT_GT(cut, packed.size() - 4);
            EXPECT_EQ(unpacked.bytes, input);
            continue;
        }
        EXPECT_EQ(unpacked.status, LZSHStatus::Truncated) << "cut at " << cut;
        // What was expanded before the cut must be a prefix of the input. This form of std::equal
        // reads as many input bytes as were unpacked, so it depends on the decoder never writing
        // more than the size it was given.
        EXPECT_TRUE(std::equal(unpacked.bytes.begin(), unpacked.bytes.end(), input.begin()));
    }
}

TEST(LZSHDecode, OutputStopsAtTheRecordedSize) {
    // A few dozen bytes expand to a megabyte; the reader must stop at the size.
    const Bytes input = Repeated(1 << 20, 'z');
    const Bytes packed = Pack(input).bytes;
    ASSERT_LT(packed.size(), 8000u);
    // A negative size behaves like 0: nothing is written and the status is Overrun. The last value
    // is one byte short of the true size, the closest case that must still fail.
    for (const int64_t size : {int64_t{-5}, int64_t{0}, int64_t{1}, int64_t{1000}, int64_t{(1 << 20) - 1}}) {
        const Outcome unpacked = Unpack(packed, size);
        EXPECT_EQ(unpacked.status, LZSHStatus::Overrun) << size;
        EXPECT_EQ(unpacked.bytes, Bytes(static_cast<std::size_t>(std::max<int64_t>(size, 0)), 'z'));
    }
    // Asking for five bytes too many is an error as well, but all the bytes the stream does hold
    // are delivered first.
    const Outcome longer = Unpack(packed, (1 << 20) + 5);
    EXPECT_EQ(longer.status, LZSHStatus::Underrun);
    EXPECT_EQ(longer.bytes, input);
}

// Appends fields least significant bit first.
class BitPacker {
public:
    // Writes the low count bits of the value, starting a new zero byte whenever filled_ is a
    // multiple of 8. Put(1, 1) followed by Put(2, 2) appends the bits 1, 0, 1 and leaves the byte
    // 5.
    void Put(uint32_t value, int count) {
        for (int k = 0; k < count; ++k, ++filled_) {
            if (filled_ % 8 == 0) {
                bytes.push_back(0);
            }
            bytes.back() = static_cast<uint8_t>(bytes.back() | (value >> k & 1) << (filled_ % 8));
        }
    }

    // A code-length table of width 1 in which the given symbols have length 1.
    void PutLengths(int symbols, const std::vector<int>& used) {
        Put(1, 8);
        uint32_t previous = 0;
        // A 0 bit repeats the previous length; a 1 bit announces a new one, which follows in one
        // bit because the width is 1. For 512 symbols with only 256 used, this gives 256 zeros,
        // then 1 1, then 1 0 for symbol 257, then 254 zeros.
        for (int symbol = 0; symbol < symbols; ++symbol) {
            const uint32_t length = std::count(used.begin(), used.end(), symbol) != 0 ? 1 : 0;
            Put(length == previous ? 0 : 1 | length << 1, length == previous ? 1 : 2);
            previous = length;
        }
    }

    Bytes bytes;

private:
    int filled_ = 0;
};

TEST(LZSHDecode, MatchBeforeTheFirstByteReadsZerosAfterAnEarlierStream) {
    // No writer produces it, but a reader takes a match reaching back before
    // the first byte from the zeros the window starts with, also when the
    // object expanded other data before.
    std::vector<uint32_t> frequencies(16, 0);
    // Two symbols of equal weight get one bit each, which agrees with the lengths PutLengths
    // writes for {0, 1}. Which of them has code 0 depends on the builder's tie order, so the codes
    // are taken from it and not written as constants.
    frequencies[0] = frequencies[1] = 1;
    const LZSHCode distances = BuildCode(frequencies.data(), 16);
    BitPacker stream;
    stream.PutLengths(512, {256});  // a lone symbol: one bit, code 0
    stream.PutLengths(16, {0, 1});
    stream.Put(0, 1);                   // match of three bytes
    stream.Put(distances.codes[1], 1);  // at distance 1
    // The same symbol as for the match, since the table has no other. The distance class that
    // follows tells them apart: 1 made a match, 0 ends the stream.
    stream.Put(0, 1);                   // the end marker
    stream.Put(distances.codes[0], 1);
    stream.Put(0, 16);

    // Long enough to leave the window full of 'x'. If the decoder did not clear it, the second
    // stream would give three 'x' instead of three zeros.
    const Bytes earlier = Pack(Repeated(300000, 'x')).bytes;
    TLZSHCompressor compressor;
    // The cast gives both list entries one pointer type, as stream.bytes is not const. The order
    // matters: the hand-built stream has to come second.
    for (const Bytes* packed : {&earlier, static_cast<const Bytes*>(&stream.bytes)}) {
        const int64_t size = packed == &earlier ? 300000 : 3;
        LZSHMemoryReader reader(packed->data(), packed->size());
        LZSHVectorWriter writer;
        ASSERT_EQ(compressor.Decode(writer, reader, {static_cast<int64_t>(packed->size()), size, {}}), LZSHStatus::Ok);
        EXPECT_EQ(writer.bytes, packed == &earlier ? Repeated(300000, 'x') : Bytes(3, 0));
    }
}

TEST(LZSHDecode, RejectsTableWidthsNoWriterUses) {
    for (const uint8_t width : {uint8_t{0}, uint8_t{9}, uint8_t{255}}) {
        // With 200 bytes at hand the data cannot simply run out at the start, so the width itself
        // must lead to Damaged.
        Bytes stream(200, 0xFF);
        stream[0] = width;
        EXPECT_EQ(Unpack(stream, 100).status, LZSHStatus::Damaged) << int{width};
    }
}

// Hands out the data in pieces of varied small sizes, so the reader's chunks
// end at every point of its bit buffer.
class TricklingReader : public LZSHReader {
public:
    // Keeps only a reference, so the data must outlive the reader.
    explicit TricklingReader(const Bytes& data) : data_(data) {}
    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override {
        // The pieces are 1, 8, 15, 22, 6 and so on, at most 23 bytes, cut to the buffer and to
        // what is left. Once everything is handed out the count is 0, which signals the end.
        const std::size_t count = std::min({size, data_.size() - offset_, std::size_t{1} + calls_++ * 7 % 23});
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset_), count, buffer);
        offset_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    const Bytes& data_;
    std::size_t offset_ = 0;
    std::size_t calls_ = 0;
};

TEST(LZSHDecode, DataReadInSmallPiecesExpandsTheSame) {
    const Bytes input = SourceText();
    const Bytes packed = Pack(input, 64).bytes;
    TLZSHCompressor compressor;
    TricklingReader reader(packed);
    LZSHVectorWriter writer;
    EXPECT_EQ(compressor.Decode(writer, reader,
                                {static_cast<int64_t>(packed.size()), static_cast<int64_t>(input.size()), {}}),
              LZSHStatus::Ok);
    EXPECT_TRUE(writer.bytes == input);
}

// Expanding ignores some bits: those after the end marker and the value of a
// lone symbol's one-bit code. A job with asEncoded holds them to what the
// encoder writes: any of them changed, or a byte more or less, and the stream
// is refused.
TEST(LZSHDecode, AsEncodedRefusesEveryChangeExpandingIgnores) {
    const Bytes inputs[] = {{},  // no match: a lone distance class
                            {0x7F},
                            ReadFile(GoldenDir / "eight_items.in"),
                            ReadFile(GoldenDir / "first_item.in"),
                            ReadFile(GoldenDir / "text.in"),
                            // a middle block of matches of one length and distance: two lone codes an item
                            Repeated(3 << 20, 'x')};
    // Counts the changed bits that plain expanding did not notice. Were there none, the inner
    // check would never run and the test would pass without testing anything.
    int ignored = 0;
    for (const Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        const Bytes packed = Pack(input).bytes;
        const int64_t size = static_cast<int64_t>(input.size());
        EXPECT_EQ(Unpack(packed, size, true).status, LZSHStatus::Ok);
        TLZSHCompressor compressor;
        TricklingReader trickling(packed);
        LZSHVectorWriter writer;
        EXPECT_EQ(compressor.Decode(writer, trickling, {static_cast<int64_t>(packed.size()), size, {}, true}),
                  LZSHStatus::Ok);
        // Every bit of a short stream; of a long one, its middle byte and the last four.
        std::vector<std::size_t> bytes;
        for (std::size_t at = 0; at < packed.size(); ++at)
            if (packed.size() <= 64 || at == packed.size() / 2 || at + 4 >= packed.size()) bytes.push_back(at);
        for (const std::size_t at : bytes) {
            for (int bit = 0; bit < 8; ++bit) {
                Bytes damaged = packed;
                damaged[at] ^= static_cast<uint8_t>(1 << bit);
                const Outcome expanded = Unpack(damaged, size);
                // Changes that alter the output or the status are already caught by ordinary
                // expanding; only the ones it overlooks are of interest here.
                if (expanded.status != LZSHStatus::Ok || expanded.bytes != input) continue;
                ++ignored;
                EXPECT_EQ(Unpack(damaged, size, true).status, LZSHStatus::Damaged) << "byte " << at << " bit " << bit;
            }
        }
        Bytes longer = packed;
        longer.push_back(0);
        EXPECT_EQ(Unpack(longer, size).status, LZSHStatus::Ok);
        EXPECT_EQ(Unpack(longer, size, true).status, LZSHStatus::Damaged);
        // Either error will do: the missing byte may be noticed as lost data or as a stream the
        // encoder would not have written.
        EXPECT_NE(Unpack(Bytes(packed.begin(), packed.end() - 1), size, true).status, LZSHStatus::Ok);
    }
    EXPECT_GT(ignored, 0) << "no stream had a bit expanding ignores";
}

TEST(LZSHDecode, RandomDataEndsWithAStatusWithinBounds) {
    std::mt19937 random(77);
    for (int round = 0; round < 300; ++round) {
        Bytes stream = RandomBytes(1 + random() % 3000, round);
        // Forces the first byte into 1 to 8, the widths not refused outright, so that the random
        // data gets past the first check and reaches the code behind it.
        stream[0] = static_cast<uint8_t>(1 + random() % 8);
        const int64_t size = random() % 5000;
        const Outcome unpacked = Unpack(stream, size);
        // Ok is as acceptable as an error, since random bits may happen to form a valid stream.
        // What counts is that the output stays within the size.
        EXPECT_LE(static_cast<int64_t>(unpacked.bytes.size()), size);
        EXPECT_NE(unpacked.status, LZSHStatus::WriteFailed);
    }
}

}  // namespace
