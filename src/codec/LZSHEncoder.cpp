#include "codec/LZSHEncoder.h"

#include <algorithm>
#include <array>
#include <thread>

#include "codec/LZSHCodeBuilder.h"
#include "codec/LZSHFormat.h"
#include "codec/LZSHSearchTeam.h"
#include "codec/LZSHWindow.h"

namespace {

using LZSHFormat::BlockSize;
using LZSHFormat::DistanceSymbols;
using LZSHFormat::LiteralSymbols;

// Gathers bits least significant first and hands them to the sink a chunk at
// a time; after a refused write it only counts on.
class BitWriter {
public:
    explicit BitWriter(LZSHWriter& sink) : sink_(sink) { bytes_.reserve(LZSHChunkSize + 8); }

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
            if (bytes_.size() >= LZSHChunkSize) {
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

// One stream being packed. The buffers it works in belong to the LZSHEncoder
// and outlive it.
class EncoderRun {
public:
    EncoderRun(LZSHWindow& window, LZSHSearchTeam& search, int32_t searchLimit, LZSHWriter& sink, LZSHReader& source,
               const LZSHJob& job, std::vector<uint8_t>& staging, std::vector<uint8_t>& block)
        : window_(window),
          search_(search),
          searchLimit_(searchLimit),
          bits_(sink),
          source_(source),
          job_(job),
          block_(LZSHSized(block, BlockSize)),
          staging_(LZSHSized(staging, LZSHChunkSize)) {}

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
bool EncoderRun::Fill() {
    while (!endOfInput_ && available_ - searched_ < LZSHMatchFinder::HistorySize) {
        if (stagingPos_ == stagingEnd_) {
            const int64_t left = job_.inputLength - bytesRead_;
            const std::size_t want = static_cast<std::size_t>(std::clamp<int64_t>(left, 0, LZSHChunkSize));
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
        const int32_t take = static_cast<int32_t>(
            std::min<std::size_t>(stagingEnd_ - stagingPos_, LZSHMatchFinder::HistorySize - (available_ - searched_)));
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
LZSHStatus EncoderRun::Run() {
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

void EncoderRun::TakeItems(int32_t end) {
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

void EncoderRun::BeginItem() {
    if (groupCount_ == 0) {
        flagIndex_ = blockFill_++;
        flags_ = 0;
    }
}

void EncoderRun::EndItem(bool match) {
    if (match) {
        flags_ = static_cast<uint8_t>(flags_ | 1u << groupCount_);
    }
    if (++groupCount_ < 8) {
        return;
    }
    block_[flagIndex_] = flags_;
    groupCount_ = 0;
    if (LZSHFormat::BlockFull(blockFill_)) {
        FlushBlock();
    }
}

void EncoderRun::AddLiteral(uint8_t byte) {
    BeginItem();
    block_[blockFill_++] = byte;
    ++literalWeights_[byte];
    EndItem(false);
}

void EncoderRun::AddMatch(int32_t lengthCode, int32_t distance) {
    BeginItem();
    block_[blockFill_++] = static_cast<uint8_t>(lengthCode);
    block_[blockFill_++] = static_cast<uint8_t>(distance);
    block_[blockFill_++] = static_cast<uint8_t>(distance >> 8);
    ++literalWeights_[256 + lengthCode];
    ++distanceWeights_[LZSHFormat::DistanceClass(static_cast<uint32_t>(distance))];
    EndItem(true);
}

void EncoderRun::WriteLengths(const std::vector<uint8_t>& lengths) {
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

void EncoderRun::FlushBlock() {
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
            const int distanceClass = LZSHFormat::DistanceClass(distance);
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

}  // namespace

LZSHEncoder::LZSHEncoder() : window_(std::make_unique<LZSHWindow>()), search_(std::make_unique<LZSHSearchTeam>()) {}

LZSHEncoder::~LZSHEncoder() = default;

LZSHStatus LZSHEncoder::Encode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job, int32_t searchLimit,
                               int searchThreads) {
    // Stream positions are 32-bit.
    if (job.inputLength > LZSHMaxInput) {
        bytesRead_ = 0;
        bytesWritten_ = 0;
        return LZSHStatus::TooLong;
    }
    search_->Start(SearchCores(searchThreads, job.inputLength));
    window_->Reset();
    EncoderRun run(*window_, *search_, searchLimit, sink, source, job, staging_, block_);
    const LZSHStatus status = run.Run();
    bytesRead_ = run.BytesRead();
    bytesWritten_ = run.BytesWritten();
    return status;
}

// A second core pays from a few kilobytes on; below that, handing a range
// over costs more than it saves.
int LZSHEncoder::SearchCores(int searchThreads, int64_t inputLength) {
    if (searchThreads > 0) {
        return searchThreads;
    }
    constexpr int64_t WorthSplitting = 4096;
    return inputLength >= WorthSplitting && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}
