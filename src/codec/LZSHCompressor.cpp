#include "codec/LZSHCompressor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#include "codec/LZSHCodeBuilder.h"
#include "codec/LZSHSearchTeam.h"
#include "codec/LZSHWindow.h"

namespace {

constexpr int LiteralSymbols = 512;
constexpr int DistanceSymbols = 16;
constexpr int32_t BlockSize = 32768;
constexpr int32_t GroupBytes = 25;  // flag byte and eight matches
constexpr std::size_t ChunkSize = 65536;

// The runs' large buffers live in the compressor and are reused from file to
// file; this grows one to at least `size` bytes (contents unspecified).
uint8_t* Sized(std::vector<uint8_t>& buffer, std::size_t size) {
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    return buffer.data();
}

// ---------------------------------------------------------------- writing

class BitWriter {
public:
    explicit BitWriter(LZSHWriter& sink) : sink_(sink) { bytes_.reserve(ChunkSize + 8); }

    // `value` must fit in `count` bits, count at most 32.
    void Put(uint32_t value, int count) {
        bits_ |= uint64_t{value} << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            for (int k = 0; k < 4; ++k) {
                bytes_.push_back(static_cast<uint8_t>(bits_ >> (8 * k)));
            }
            bits_ >>= 32;
            filled_ -= 32;
            if (bytes_.size() >= ChunkSize) {
                Drain();
            }
        }
    }

    // Pads with seven 0 bits, keeps only whole bytes and hands them on.
    void Finish() {
        Put(0, 7);
        for (; filled_ >= 8; filled_ -= 8, bits_ >>= 8) {
            bytes_.push_back(static_cast<uint8_t>(bits_));
        }
        Drain();
    }

    bool Failed() const { return failed_; }
    int64_t Written() const { return written_; }

private:
    void Drain() {
        if (!failed_ && !bytes_.empty()) {
            failed_ = !sink_.Write(bytes_.data(), bytes_.size());
            written_ += failed_ ? 0 : static_cast<int64_t>(bytes_.size());
        }
        bytes_.clear();
    }

    LZSHWriter& sink_;
    std::vector<uint8_t> bytes_;
    uint64_t bits_ = 0;
    int filled_ = 0;
    bool failed_ = false;
    int64_t written_ = 0;
};

class Encoder {
public:
    Encoder(LZSHWindow& window, LZSHSearchTeam& search, int32_t searchLimit, LZSHWriter& sink, LZSHReader& source,
            const LZSHJob& job, std::vector<uint8_t>& staging, std::vector<uint8_t>& block)
        : window_(window), search_(search), searchLimit_(searchLimit), bits_(sink), source_(source), job_(job),
          block_(Sized(block, BlockSize)), staging_(Sized(staging, ChunkSize)) {}

    LZSHStatus Run();
    int64_t BytesRead() const { return bytesRead_; }
    int64_t BytesWritten() const { return bits_.Written(); }

private:
    bool Fill();
    // Items that start before `end`.
    void TakeItems(int32_t end);
    void AddLiteral(uint8_t byte);
    void AddMatch(int32_t lengthCode, int32_t distance);
    void BeginItem();
    void EndItem(bool match);
    void FlushBlock();
    void WriteLengths(const std::vector<uint8_t>& lengths);

    LZSHWindow& window_;
    LZSHSearchTeam& search_;
    const int32_t searchLimit_;
    BitWriter bits_;
    LZSHReader& source_;
    const LZSHJob& job_;

    int32_t position_ = 0;   // where the next item starts
    int32_t searched_ = 0;   // positions inserted into the trees
    int32_t available_ = 0;  // input bytes stored in the window
    bool endOfInput_ = false;
    LZSHStatus inputStatus_ = LZSHStatus::Ok;

    uint8_t* const block_;
    int32_t blockFill_ = 0;
    int32_t flagIndex_ = 0;
    int groupCount_ = 0;
    uint8_t flags_ = 0;
    std::array<uint32_t, LiteralSymbols> literalWeights_{};
    std::array<uint32_t, DistanceSymbols> distanceWeights_{};

    uint8_t* const staging_;
    std::size_t stagingPos_ = 0;
    std::size_t stagingEnd_ = 0;
    int64_t bytesRead_ = 0;
};

// Keeps the window filled to a history's length ahead of the search, from a
// staging buffer that is refilled a chunk at a time: the next range's compares
// then read only input, and what is still in use lies at most a history behind
// (the oldest position in a tree; the items being taken, a range behind), so
// nothing in use is overwritten. False when reading failed or was cancelled.
bool Encoder::Fill() {
    while (!endOfInput_ && available_ - searched_ < LZSHMatchFinder::HistorySize) {
        if (stagingPos_ == stagingEnd_) {
            const int64_t left = job_.inputLength - bytesRead_;
            const std::size_t want = static_cast<std::size_t>(std::clamp<int64_t>(left, 0, ChunkSize));
            const std::ptrdiff_t got = want == 0 ? 0 : source_.Read(staging_, want);
            if (got < 0) {
                inputStatus_ = LZSHStatus::ReadFailed;
                return false;
            }
            if (got == 0) {
                endOfInput_ = true;
                break;
            }
            stagingPos_ = 0;
            stagingEnd_ = static_cast<std::size_t>(got);
            bytesRead_ += got;
            if (job_.progress && job_.progress(bytesRead_)) {
                inputStatus_ = LZSHStatus::Cancelled;
                return false;
            }
        }
        const int32_t take = static_cast<int32_t>(std::min<std::size_t>(
            stagingEnd_ - stagingPos_, LZSHMatchFinder::HistorySize - (available_ - searched_)));
        window_.Store(available_, &staging_[stagingPos_], take);
        stagingPos_ += static_cast<std::size_t>(take);
        available_ += take;
    }
    return true;
}

// Every position goes into the trees; the greedy choice then takes the items
// from the search results: a match where the search found 3 bytes or more,
// skipping the positions it covers, else a literal. Items are taken from one
// range while the next is being searched.
LZSHStatus Encoder::Run() {
    for (;;) {
        if (!Fill()) {
            return inputStatus_;
        }
        if (searched_ == available_) {
            break;
        }
        LZSHSearchRange range;
        range.begin = searched_;
        range.end = searched_ + std::min(LZSHMatchFinder::MaxRange, available_ - searched_);
        range.inputEnd = endOfInput_ ? available_ : -1;
        range.searchLimit = searchLimit_;
        search_.StartSearch(window_, range);
        TakeItems(searched_);
        search_.AwaitSearch();
        searched_ = range.end;
        if (bits_.Failed()) {
            return LZSHStatus::WriteFailed;
        }
    }
    TakeItems(searched_);
    // End marker, then filler literals to complete its group.
    AddMatch(0, 0);
    while (groupCount_ != 0) {
        AddLiteral(0);
    }
    if (blockFill_ > 0) {
        FlushBlock();
    }
    bits_.Finish();
    return bits_.Failed() ? LZSHStatus::WriteFailed : LZSHStatus::Ok;
}

void Encoder::TakeItems(int32_t end) {
    while (position_ < end) {
        const uint32_t result = search_.Result(window_, position_);
        const int32_t length = static_cast<int32_t>(result & 0xFFFF);
        if (length >= 3) {
            AddMatch(length - 3, static_cast<int32_t>(result >> 16));
            position_ += length;
        } else {
            AddLiteral(window_.ByteAt(position_));
            ++position_;
        }
    }
}

void Encoder::BeginItem() {
    if (groupCount_ == 0) {
        flagIndex_ = blockFill_++;
        flags_ = 0;
    }
}

void Encoder::EndItem(bool match) {
    if (match) {
        flags_ = static_cast<uint8_t>(flags_ | 1u << groupCount_);
    }
    if (++groupCount_ < 8) {
        return;
    }
    block_[flagIndex_] = flags_;
    groupCount_ = 0;
    if (blockFill_ + GroupBytes > BlockSize) {
        FlushBlock();
    }
}

void Encoder::AddLiteral(uint8_t byte) {
    BeginItem();
    block_[blockFill_++] = byte;
    ++literalWeights_[byte];
    EndItem(false);
}

void Encoder::AddMatch(int32_t lengthCode, int32_t distance) {
    BeginItem();
    block_[blockFill_++] = static_cast<uint8_t>(lengthCode);
    block_[blockFill_++] = static_cast<uint8_t>(distance);
    block_[blockFill_++] = static_cast<uint8_t>(distance >> 8);
    ++literalWeights_[256 + lengthCode];
    ++distanceWeights_[LZSHDistanceClass(static_cast<uint32_t>(distance))];
    EndItem(true);
}

void Encoder::WriteLengths(const std::vector<uint8_t>& lengths) {
    const uint8_t longest = *std::max_element(lengths.begin(), lengths.end());
    const int width = std::max(1, 32 - __builtin_clz(uint32_t{longest} | 1u));
    bits_.Put(static_cast<uint32_t>(width), 8);
    uint8_t previous = 0;
    for (const uint8_t length : lengths) {
        if (length == previous) {
            bits_.Put(0, 1);
        } else {
            bits_.Put(1u | uint32_t{length} << 1, 1 + width);
        }
        previous = length;
    }
}

void Encoder::FlushBlock() {
    const LZSHCode literals = BuildCode(literalWeights_.data(), LiteralSymbols);
    const LZSHCode distances = BuildCode(distanceWeights_.data(), DistanceSymbols);
    WriteLengths(literals.lengths);
    WriteLengths(distances.lengths);
    auto put = [this](const LZSHCode& code, int symbol) { bits_.Put(code.codes[symbol], code.lengths[symbol]); };
    for (int32_t at = 0; at < blockFill_;) {
        const uint8_t flags = block_[at++];
        for (int item = 0; item < 8; ++item) {
            if ((flags >> item & 1) == 0) {
                put(literals, block_[at++]);
                continue;
            }
            const uint32_t distance = block_[at + 1] | uint32_t{block_[at + 2]} << 8;
            put(literals, 256 + block_[at]);
            at += 3;
            const int distanceClass = LZSHDistanceClass(distance);
            put(distances, distanceClass);
            if (distanceClass >= 2) {
                bits_.Put(distance & ((1u << (distanceClass - 1)) - 1), distanceClass - 1);
            }
        }
    }
    literalWeights_.fill(0);
    distanceWeights_.fill(0);
    blockFill_ = 0;
}

// ---------------------------------------------------------------- reading

// Reads bits least significant first through a 64-bit buffer. Past the end of
// the packed data it supplies zero bits and counts them, so a caller can tell
// afterwards whether an item needed bits the data did not have.
class BitReader {
public:
    BitReader(LZSHReader& source, const LZSHJob& job, std::vector<uint8_t>& staging)
        : source_(source), job_(job), staging_(Sized(staging, ChunkSize)) {}

    void Refill() {
        if (filled_ > 56) {
            return;
        }
        if (end_ - next_ >= 8) {
            uint64_t word;
            std::memcpy(&word, next_, sizeof word);
            bits_ |= word << filled_;
            next_ += (63 - filled_) >> 3;
            filled_ |= 56;
            return;
        }
        while (filled_ <= 56) {
            if (next_ == end_ && !LoadChunk()) {
                padding_ += 8;
            } else {
                bits_ |= uint64_t{*next_++} << filled_;
            }
            filled_ += 8;
        }
    }

    uint32_t Peek() const { return static_cast<uint32_t>(bits_); }

    // At most 32 bits, after a Refill.
    uint32_t Take(int count) {
        const uint32_t value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << count) - 1));
        bits_ >>= count;
        filled_ -= count;
        return value;
    }

    // True once bits beyond the packed data have been consumed.
    bool Overread() const { return padding_ > filled_; }

    // Why the bits stopped: the data's end, a failed read or a cancel.
    LZSHStatus EndStatus() const { return endStatus_; }
    bool Cancelled() const { return endStatus_ == LZSHStatus::Cancelled; }
    int64_t Consumed() const { return consumed_; }

private:
    bool LoadChunk() {
        if (ended_) {
            return false;
        }
        const int64_t left = job_.inputLength - consumed_;
        const std::size_t want = static_cast<std::size_t>(std::clamp<int64_t>(left, 0, ChunkSize));
        const std::ptrdiff_t got = want == 0 ? 0 : source_.Read(staging_, want);
        if (got <= 0) {
            ended_ = true;
            endStatus_ = got < 0 ? LZSHStatus::ReadFailed : LZSHStatus::Truncated;
            return false;
        }
        consumed_ += got;
        next_ = staging_;
        end_ = next_ + got;
        if (job_.progress && job_.progress(consumed_)) {
            ended_ = true;
            endStatus_ = LZSHStatus::Cancelled;
        }
        return true;
    }

    LZSHReader& source_;
    const LZSHJob& job_;
    uint8_t* const staging_;
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t bits_ = 0;
    int64_t filled_ = 0;
    int64_t padding_ = 0;
    int64_t consumed_ = 0;
    bool ended_ = false;
    LZSHStatus endStatus_ = LZSHStatus::Truncated;
};

// One alphabet's decoding table: the first PrefixBits bits of a code index
// an entry holding the symbol and its length, or, for a longer code, the tree
// node reached after PrefixBits bits, from which the walk goes on bit by bit.
template <int Symbols, int PrefixBits>
class SymbolDecoder {
public:
    SymbolDecoder() : tree_(Symbols) {}

    // Rebuilds the tree from the code lengths.
    void Build(const uint8_t* lengths) {
        RebuildTree(tree_, lengths);
        struct Step {
            int entry;
            int depth;
            uint32_t code;
        };
        std::vector<Step> stack{{tree_.root, 0, 0}};
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            const bool leaf = tree_.child0[step.entry] < 0;
            if (leaf || step.depth == PrefixBits) {
                // A lone symbol at the root still costs one bit.
                const uint32_t length = static_cast<uint32_t>(std::max(step.depth, 1));
                const uint32_t entry = static_cast<uint32_t>(step.entry) | length << 16 | (leaf ? 0 : WalkOn);
                for (uint32_t k = step.code; k < TableSize; k += uint32_t{1} << step.depth) {
                    table_[k] = entry;
                }
                continue;
            }
            stack.push_back({tree_.child0[step.entry], step.depth + 1, step.code});
            stack.push_back({tree_.child1[step.entry], step.depth + 1, step.code | uint32_t{1} << step.depth});
        }
    }

    // The caller has refilled the reader.
    int Decode(BitReader& bits) const {
        const uint32_t entry = table_[bits.Peek() & (TableSize - 1)];
        bits.Take(static_cast<int>(entry >> 16 & 0xFF));
        int node = static_cast<int>(entry & 0xFFFF);
        if ((entry & WalkOn) == 0) {
            return node;
        }
        while (tree_.child0[node] >= 0) {
            bits.Refill();
            node = bits.Take(1) != 0 ? tree_.child1[node] : tree_.child0[node];
        }
        return node;
    }

private:
    static constexpr uint32_t TableSize = uint32_t{1} << PrefixBits;
    static constexpr uint32_t WalkOn = uint32_t{1} << 31;
    LZSHCodeTree tree_;
    std::array<uint32_t, TableSize> table_{};
};

class Decoder {
public:
    Decoder(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job, std::vector<uint8_t>& staging,
            std::vector<uint8_t>& output)
        : sink_(sink), job_(job), bits_(source, job, staging),
          output_(Sized(output, HistoryBytes + FlushAt + SlackBytes)) {}

    LZSHStatus Run();
    int64_t BytesRead() const { return bits_.Consumed(); }
    int64_t BytesWritten() const { return written_; }

private:
    static constexpr std::size_t HistoryBytes = 32768;  // zeros before the first byte, then recent output
    static constexpr std::size_t FlushAt = 131072;
    static constexpr std::size_t SlackBytes = 8 * 258 + 16;

    template <std::size_t Symbols>
    LZSHStatus ReadLengths(std::array<uint8_t, Symbols>& lengths);
    LZSHStatus DecodeBlock(bool& finished);
    LZSHStatus Copy(uint32_t distance, uint32_t length);
    bool Drain();

    LZSHWriter& sink_;
    const LZSHJob& job_;
    BitReader bits_;
    SymbolDecoder<LiteralSymbols, 11> literals_;
    SymbolDecoder<DistanceSymbols, 8> distances_;
    uint8_t* const output_;
    bool historyZeroed_ = false;          // the zeros before the first byte are in place
    std::size_t at_ = HistoryBytes;       // next output byte
    std::size_t drained_ = HistoryBytes;  // output before this has gone to the sink
    int64_t produced_ = 0;
    int64_t written_ = 0;
    bool sinkFailed_ = false;
};

template <std::size_t Symbols>
LZSHStatus Decoder::ReadLengths(std::array<uint8_t, Symbols>& lengths) {
    bits_.Refill();
    const int width = static_cast<int>(bits_.Take(8));
    if (bits_.Overread()) {
        return bits_.EndStatus();
    }
    // Lengths above 255 have no weight; writers never need more than 5 bits.
    if (width < 1 || width > 8) {
        return LZSHStatus::Damaged;
    }
    uint8_t previous = 0;
    for (uint8_t& length : lengths) {
        bits_.Refill();
        if (bits_.Take(1) != 0) {
            previous = static_cast<uint8_t>(bits_.Take(width));
        }
        length = previous;
    }
    return bits_.Overread() ? bits_.EndStatus() : LZSHStatus::Ok;
}

bool Decoder::Drain() {
    const std::size_t count = at_ - drained_;
    if (count > 0 && !sink_.Write(&output_[drained_], count)) {
        sinkFailed_ = true;
        return false;
    }
    written_ += static_cast<int64_t>(count);
    drained_ = at_;
    return true;
}

LZSHStatus Decoder::Copy(uint32_t distance, uint32_t length) {
    const int64_t room = job_.outputSize - produced_;
    const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(length, room));
    if (distance > produced_ && !historyZeroed_) {
        // Only a match reaching back before the first byte reads the zeros
        // the stream starts with; most files never need them.
        std::memset(output_, 0, HistoryBytes);
        historyZeroed_ = true;
    }
    uint8_t* to = &output_[at_];
    const uint8_t* from = to - distance;
    if (distance == 1) {
        std::memset(to, *from, count);
    } else if (distance >= 8) {
        for (uint32_t k = 0; k < count; k += 8) {
            std::memcpy(to + k, from + k, 8);
        }
    } else {
        for (uint32_t k = 0; k < count; ++k) {
            to[k] = from[k];
        }
    }
    at_ += count;
    produced_ += count;
    return count < length ? LZSHStatus::Overrun : LZSHStatus::Ok;
}

LZSHStatus Decoder::DecodeBlock(bool& finished) {
    std::array<uint8_t, LiteralSymbols> literalLengths;
    std::array<uint8_t, DistanceSymbols> distanceLengths;
    LZSHStatus status = ReadLengths(literalLengths);
    if (status == LZSHStatus::Ok) {
        status = ReadLengths(distanceLengths);
    }
    if (status != LZSHStatus::Ok) {
        return status;
    }
    literals_.Build(literalLengths.data());
    distances_.Build(distanceLengths.data());

    for (int32_t units = 0; units + GroupBytes <= BlockSize;) {
        ++units;
        for (int item = 0; item < 8; ++item) {
            bits_.Refill();
            const int symbol = literals_.Decode(bits_);
            if (symbol < 256) {
                if (bits_.Overread()) {
                    return bits_.EndStatus();
                }
                if (produced_ == job_.outputSize) {
                    return LZSHStatus::Overrun;
                }
                output_[at_++] = static_cast<uint8_t>(symbol);
                ++produced_;
                ++units;
                continue;
            }
            bits_.Refill();
            const int distanceClass = distances_.Decode(bits_);
            const uint32_t distance = distanceClass < 2
                                          ? static_cast<uint32_t>(distanceClass)
                                          : (uint32_t{1} << (distanceClass - 1)) + bits_.Take(distanceClass - 1);
            if (bits_.Overread()) {
                return bits_.EndStatus();
            }
            if (distance == 0) {
                finished = true;
                return produced_ == job_.outputSize ? LZSHStatus::Ok : LZSHStatus::Underrun;
            }
            status = Copy(distance, static_cast<uint32_t>(symbol - 256 + 3));
            if (status != LZSHStatus::Ok) {
                return status;
            }
            units += 3;
        }
        if (at_ >= HistoryBytes + FlushAt) {
            if (!Drain()) {
                return LZSHStatus::WriteFailed;
            }
            std::memmove(output_, &output_[at_ - HistoryBytes], HistoryBytes);
            at_ = drained_ = HistoryBytes;
            if (job_.progress && job_.progress(bits_.Consumed())) {
                return LZSHStatus::Cancelled;
            }
        }
        if (bits_.Cancelled()) {
            return LZSHStatus::Cancelled;
        }
    }
    return LZSHStatus::Ok;
}

LZSHStatus Decoder::Run() {
    LZSHStatus status = LZSHStatus::Ok;
    for (bool finished = false; status == LZSHStatus::Ok && !finished;) {
        status = DecodeBlock(finished);
    }
    // What was decoded before a fault still reaches the sink.
    if (!sinkFailed_ && !Drain()) {
        return LZSHStatus::WriteFailed;
    }
    return sinkFailed_ ? LZSHStatus::WriteFailed : status;
}

}  // namespace

TLZSHCompressor::TLZSHCompressor()
    : window_(std::make_unique<LZSHWindow>()), search_(std::make_unique<LZSHSearchTeam>()) {}

TLZSHCompressor::~TLZSHCompressor() = default;

LZSHStatus TLZSHCompressor::Run(int mode, LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    switch (mode) {
        case 0:
            return Encode(sink, source, job);
        case 1:
            return Decode(sink, source, job);
        default:
            return LZSHStatus::InvalidMode;
    }
}

LZSHStatus TLZSHCompressor::Encode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    // Stream positions are 32-bit.
    if (job.inputLength > LZSHMaxInput) {
        bytesRead_ = 0;
        bytesWritten_ = 0;
        return LZSHStatus::TooLong;
    }
    search_->Start(SearchCores(job.inputLength));
    window_->Reset();
    Encoder encoder(*window_, *search_, SearchLimit, sink, source, job, staging_, work_);
    const LZSHStatus status = encoder.Run();
    bytesRead_ = encoder.BytesRead();
    bytesWritten_ = encoder.BytesWritten();
    return status;
}

// A second core pays from a few kilobytes on; below that, handing a range
// over costs more than it saves.
int TLZSHCompressor::SearchCores(int64_t inputLength) const {
    if (SearchThreads > 0) {
        return SearchThreads;
    }
    constexpr int64_t WorthSplitting = 4096;
    return inputLength >= WorthSplitting && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

LZSHStatus TLZSHCompressor::Decode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    // Sizes come from a record that may be damaged.
    LZSHJob bounded = job;
    bounded.inputLength = std::max<int64_t>(0, job.inputLength);
    bounded.outputSize = std::max<int64_t>(0, job.outputSize);
    Decoder decoder(sink, source, bounded, staging_, work_);
    const LZSHStatus status = decoder.Run();
    bytesRead_ = decoder.BytesRead();
    bytesWritten_ = decoder.BytesWritten();
    return status;
}

std::ptrdiff_t LZSHMemoryReader::Read(uint8_t* buffer, std::size_t size) {
    const std::size_t count = std::min(size, size_ - offset_);
    if (count > 0) {
        std::memcpy(buffer, data_ + offset_, count);
    }
    offset_ += count;
    return static_cast<std::ptrdiff_t>(count);
}

bool LZSHVectorWriter::Write(const uint8_t* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
}
