#include "codec/LZSHDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/LZSHCodeBuilder.h"
#include "codec/LZSHFormat.h"

namespace {

using LZSHFormat::DistanceSymbols;
using LZSHFormat::LiteralSymbols;

// Reads bits least significant first through a 64-bit buffer. Past the end of
// the packed data it supplies zero bits and counts them, so a caller can tell
// afterwards whether an item needed bits the data did not have.
class BitReader {
public:
    BitReader(LZSHReader& source, const LZSHJob& job, std::vector<uint8_t>& staging)
        : source_(source), job_(job), staging_(LZSHSized(staging, LZSHChunkSize)) {}

    void Refill() {
        // Without a test whether bits are short (it mispredicts often): the
        // bits above filled_ are always the next ones of the data, or zeros.
        // Only the byte-wise path below can fill all 64.
        if (end_ - next_ >= 8 && filled_ < 64) {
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

    // True when the bits taken so far end in the last byte of the packed
    // data and the bits of that byte not taken are 0.
    bool AtZeroPaddedEnd() const {
        const int64_t taken = (consumed_ - (end_ - next_)) * 8 + padding_ - filled_;
        const int spare = static_cast<int>(-taken & 7);
        return !Overread() && (taken + spare) / 8 == job_.inputLength && (bits_ & ((uint64_t{1} << spare) - 1)) == 0;
    }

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
        const std::size_t want = static_cast<std::size_t>(std::clamp<int64_t>(left, 0, LZSHChunkSize));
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
        lone_ = tree_.child0[tree_.root] < 0;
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

    // A lone symbol's code is one bit whose value expanding ignores; the
    // encoder writes 0. The caller has refilled the reader.
    bool StrayBit(const BitReader& bits) const { return lone_ && (bits.Peek() & 1) != 0; }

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
    bool lone_ = false;
    std::array<uint32_t, TableSize> table_{};
};

// One stream being expanded. The buffers it works in belong to the
// LZSHDecoder and outlive it.
class DecoderRun {
public:
    DecoderRun(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job, std::vector<uint8_t>& staging,
               std::vector<uint8_t>& output)
        : sink_(sink),
          job_(job),
          bits_(source, job, staging),
          output_(LZSHSized(output, HistoryBytes + FlushAt + SlackBytes)) {}

    LZSHStatus Run();
    int64_t BytesRead() const { return bits_.Consumed(); }
    int64_t BytesWritten() const { return written_; }

private:
    static constexpr std::size_t HistoryBytes = 32768;  // zeros before the first byte, then recent output
    static constexpr std::size_t FlushAt = 131072;
    // Past FlushAt: a group of eight longest matches, and the up to 15 bytes
    // a copy in 16-byte steps writes beyond its end.
    static constexpr std::size_t SlackBytes = 8 * 258 + 16;

    template <std::size_t Symbols>
    LZSHStatus ReadLengths(std::array<uint8_t, Symbols>& lengths);
    // AsEncoded also refuses bits expanding ignores (job.asEncoded); the
    // instance a restore runs has none of those tests.
    template <bool AsEncoded>
    LZSHStatus DecodeBlock(bool& finished);
    bool EndsAsWritten(int marker, int fillers);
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
LZSHStatus DecoderRun::ReadLengths(std::array<uint8_t, Symbols>& lengths) {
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

bool DecoderRun::Drain() {
    const std::size_t count = at_ - drained_;
    if (count > 0 && !sink_.Write(&output_[drained_], count)) {
        sinkFailed_ = true;
        return false;
    }
    written_ += static_cast<int64_t>(count);
    drained_ = at_;
    return true;
}

LZSHStatus DecoderRun::Copy(uint32_t distance, uint32_t length) {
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
    } else if (distance >= 16) {
        for (uint32_t k = 0; k < count; k += 16) {
            std::memcpy(to + k, from + k, 16);
        }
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

template <bool AsEncoded>
LZSHStatus DecoderRun::DecodeBlock(bool& finished) {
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

    // The block ends where the encoder's did: units count the bytes it staged
    // (one for a group's flag byte and for a literal, three for a match).
    for (int32_t units = 0; !LZSHFormat::BlockFull(units);) {
        ++units;
        for (int item = 0; item < 8; ++item) {
            bits_.Refill();
            if (AsEncoded && literals_.StrayBit(bits_)) {
                return LZSHStatus::Damaged;
            }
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
            if (AsEncoded && distances_.StrayBit(bits_)) {
                return LZSHStatus::Damaged;
            }
            const int distanceClass = distances_.Decode(bits_);
            const uint32_t distance = distanceClass < 2
                                          ? static_cast<uint32_t>(distanceClass)
                                          : (uint32_t{1} << (distanceClass - 1)) + bits_.Take(distanceClass - 1);
            if (bits_.Overread()) {
                return bits_.EndStatus();
            }
            if (distance == 0) {
                finished = true;
                if (produced_ != job_.outputSize) {
                    return LZSHStatus::Underrun;
                }
                return !AsEncoded || EndsAsWritten(symbol, 7 - item) ? LZSHStatus::Ok : LZSHStatus::Damaged;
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

// The encoder's end marker has the length code 0 (any length with distance 0
// ends a stream); after it come filler literals 0 up to the end of its group,
// zero bits up to the end of a byte, and nothing more.
bool DecoderRun::EndsAsWritten(int marker, int fillers) {
    if (marker != 256) {
        return false;
    }
    for (int k = 0; k < fillers; ++k) {
        bits_.Refill();
        if (literals_.Decode(bits_) != 0) {
            return false;
        }
    }
    return bits_.AtZeroPaddedEnd();
}

LZSHStatus DecoderRun::Run() {
    LZSHStatus status = LZSHStatus::Ok;
    for (bool finished = false; status == LZSHStatus::Ok && !finished;) {
        status = job_.asEncoded ? DecodeBlock<true>(finished) : DecodeBlock<false>(finished);
    }
    // What was decoded before a fault still reaches the sink.
    if (!sinkFailed_ && !Drain()) {
        return LZSHStatus::WriteFailed;
    }
    return sinkFailed_ ? LZSHStatus::WriteFailed : status;
}

}  // namespace

LZSHStatus LZSHDecoder::Decode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    // Sizes come from a record that may be damaged.
    LZSHJob bounded = job;
    bounded.inputLength = std::max<int64_t>(0, job.inputLength);
    bounded.outputSize = std::max<int64_t>(0, job.outputSize);
    DecoderRun run(sink, source, bounded, staging_, output_);
    const LZSHStatus status = run.Run();
    bytesRead_ = run.BytesRead();
    bytesWritten_ = run.BytesWritten();
    return status;
}
