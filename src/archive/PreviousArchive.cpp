/*
 * Looks up records of an earlier archive and proves whether their data can be used again for a
 * file. Open lists the volumes, which are then opened on first need; Find searches the heads of
 * all volumes by name, while RecordAt checks one head at a known offset. Both return a record that
 * fits by size and method, which is not yet proof: RecordStandsIn compares it with the content,
 * and DataProven checks the data against its hash. Head checks and small data share one read
 * window, so neighbouring records cost few reads.
 */
#include "archive/PreviousArchive.h"

#include <algorithm>
#include <cstring>

#include "archive/ArchiveStream.h"
#include "archive/FileStream.h"
#include "archive/RunVolumes.h"
#include "codec/LZSHCompressor.h"
#include "codec/LZSHFormat.h"

namespace {

// The record's data, read straight from the archive file.
class TRecordData : public LZSHReader {
public:
    TRecordData(TByteSource& source, const TPreviousRecord& record)
        : source_(source), offset_(record.DataOffset), left_(record.DataLength) {}

    // Returns 0 at the record's end and -1 on failure. The source is positioned once, before the
    // first read, so nothing else may move it until this reader is done.
    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override {
        if (left_ == 0) return 0;
        if (!sought_ && !source_.Seek(offset_)) return -1;
        sought_ = true;
        int64_t got = source_.Read(reinterpret_cast<char*>(buffer),
                                   static_cast<std::size_t>(std::min<int64_t>(left_, static_cast<int64_t>(size))));
        if (got <= 0) return -1;  // the archive ends inside the data
        left_ -= got;
        return static_cast<std::ptrdiff_t>(got);
    }

private:
    TByteSource& source_;
    int64_t offset_;
    int64_t left_;
    bool sought_ = false;
};

// Takes expanded bytes and refuses the first that differs from the content.
class TComparingWriter : public LZSHWriter {
public:
    explicit TComparingWriter(LZSHReader& content) : content_(content) {}

    bool Write(const uint8_t* data, std::size_t size) override {
        // The content may come in smaller pieces than asked for, so each piece is compared and the
        // rest asked for again. Content that ends early is a mismatch. Expanded data that ends
        // early goes unnoticed here, which is why callers also check Compared().
        while (size > 0) {
            expected_.resize(size);
            std::ptrdiff_t got = content_.Read(expected_.data(), size);
            if (got <= 0 || std::memcmp(expected_.data(), data, static_cast<std::size_t>(got)) != 0) return false;
            data += got;
            size -= static_cast<std::size_t>(got);
            compared_ += got;
        }
        return true;
    }
    int64_t Compared() const { return compared_; }

private:
    LZSHReader& content_;
    std::vector<uint8_t> expected_;
    int64_t compared_ = 0;
};

// Hands on every byte it reads to a copy; a copy that refuses them ends the read.
class TCopyingReader : public LZSHReader {
public:
    TCopyingReader(LZSHReader& source, LZSHWriter& copy) : source_(source), copy_(copy) {}

    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override {
        std::ptrdiff_t got = source_.Read(buffer, size);
        // The copy gets the bytes before the caller sees them, so it holds what the decoder was
        // given, in the same order.
        if (got > 0 && !copy_.Write(buffer, static_cast<std::size_t>(got))) return -1;
        passed_ += got > 0 ? got : 0;
        return got;
    }
    int64_t Passed() const { return passed_; }

private:
    LZSHReader& source_;
    LZSHWriter& copy_;
    int64_t passed_ = 0;
};

// Copies the record's DataLength bytes to `copy`, hashing them as the
// trailer's data hash does; false when they cannot be read or copied, or hash
// otherwise than the record's Checksums say.
bool CopyHashedData(const TPreviousRecord& record, LZSHReader& data, LZSHWriter& copy) {
    // Not zeroed: every byte hashed was read first.
    const auto chunk = std::make_unique_for_overwrite<uint8_t[]>(LZSHChunkSize);
    TContentHasher hasher;
    // The data hash is started with the method, so the same bytes under another method need not
    // give the same digest.
    hasher.ResetForData(record.Method);
    for (int64_t done = 0; done < record.DataLength;) {
        const auto wanted = std::min<int64_t>(static_cast<int64_t>(LZSHChunkSize), record.DataLength - done);
        const std::ptrdiff_t got = data.Read(chunk.get(), static_cast<std::size_t>(wanted));
        if (got <= 0 || !copy.Write(chunk.get(), static_cast<std::size_t>(got))) return false;
        hasher.Update({reinterpret_cast<const char*>(chunk.get()), static_cast<std::size_t>(got)});
        done += got;
    }
    // The record must carry Checksums; RecordStandsIn and HashesMatch come here with such records
    // alone.
    return hasher.Digest() == record.Checksums->Data;
}

// With the data proven, hashes the content.
bool HashesMatch(const TPreviousRecord& record, LZSHReader& data, LZSHReader& content, int32_t size,
                 const LZSHProgress& progress, LZSHWriter& copy) {
    // The data hash shows that the record is intact and the content hash that it belongs to this
    // file, so nothing has to be expanded.
    if (!CopyHashedData(record, data, copy)) return false;
    // Not zeroed: every byte hashed was read first.
    const auto chunk = std::make_unique_for_overwrite<uint8_t[]>(LZSHChunkSize);
    TContentHasher hasher;
    // For an empty file the loop is skipped, which also keeps the division by size below from
    // meeting zero.
    for (int64_t done = 0; done < size;) {
        const std::ptrdiff_t got = content.Read(chunk.get(), LZSHChunkSize);
        if (got <= 0) return false;
        hasher.Update({reinterpret_cast<const char*>(chunk.get()), static_cast<std::size_t>(got)});
        done += got;
        // The gauge runs over the data, as when the data is expanded.
        if (progress && progress(done * record.DataLength / size)) return false;
    }
    return hasher.Digest() == record.Checksums->Hash;
}

bool CopyCompares(LZSHReader& data, int32_t size, TComparingWriter& compare, const LZSHProgress& progress) {
    std::vector<uint8_t> chunk(LZSHChunkSize);
    // An empty file passes without a read. Data running past size ends the loop too, and the final
    // test turns it down.
    while (compare.Compared() < size) {
        std::ptrdiff_t got = data.Read(chunk.data(), chunk.size());
        if (got <= 0 || !compare.Write(chunk.data(), static_cast<std::size_t>(got))) return false;
        if (progress && progress(compare.Compared())) return false;
    }
    return compare.Compared() == size;
}

}  // namespace

bool TPreviousArchive::Open(const std::filesystem::path& firstVolume) {
    volumes_.clear();
    records_.clear();
    headsRead_ = false;
    std::fill(std::begin(packedWith_), std::end(packedWith_), false);
    window_.clear();
    // Volume numbers start at 1, so 0 matches no record and the old window start does no harm.
    windowVolume_ = 0;
    volumes_.push_back({firstVolume, true});
    const TVolume* first = OpenVolume(1);
    if (!first) return false;
    // Only a first volume that says it is one of several has others to look for.
    const TTrailer& trailer = first->Trailer;
    // An archive without a valid trailer still opens; its records then come without checksums.
    if (trailer.Status != TrailerStatus::Valid || !trailer.Volume || trailer.Volume->Last) return true;
    const TRunVolumes run = FindRunVolumes(firstVolume);
    for (std::size_t later = 1; later < run.Volumes.size(); ++later)
        volumes_.push_back({run.Volumes[later].Path, Readable(run.Volumes[later])});
    return true;
}

// Opens a volume at most once. A failed attempt is remembered too: Opened stays true with no
// Source, and later calls return null without trying again.
TPreviousArchive::TVolume* TPreviousArchive::OpenVolume(uint32_t number) {
    if (number == 0 || number > volumes_.size()) return nullptr;
    TVolume& volume = volumes_[number - 1];
    if (!volume.Readable) return nullptr;
    if (!volume.Opened) {
        volume.Opened = true;
        volume.Source = OpenArchiveFile(volume.Path);
        if (!volume.Source) return nullptr;
        volume.Trailer = ReadTrailer(*volume.Source);
        // Records end where a valid trailer starts, else at the end of the file.
        volume.RecordsEnd =
            volume.Trailer.Status == TrailerStatus::Valid ? volume.Trailer.Start : volume.Source->Size();
    }
    return volume.Source ? &volume : nullptr;
}

bool TPreviousArchive::HashesData(const TVolume& volume) {
    return volume.Trailer.Status == TrailerStatus::Valid && volume.Trailer.HashesData;
}

bool TPreviousArchive::HashesData(uint32_t volume) {
    const TVolume* opened = OpenVolume(volume);
    return opened && HashesData(*opened);
}

void TPreviousArchive::ReadHeads() {
    // Set before reading, so the heads are read once per Open even when volumes fail.
    headsRead_ = true;
    for (uint32_t number = 1; number <= volumes_.size(); ++number)
        if (const TVolume* volume = OpenVolume(number)) ReadVolumeHeads(number, *volume);
}

void TPreviousArchive::ReadVolumeHeads(uint32_t number, const TVolume& volume) {
    TArchiveReader reader;
    if (!reader.Open(volume.Path)) return;
    // Heads are gathered apart and merged at a clean end, so a damaged volume adds no records at
    // all.
    std::vector<std::pair<std::string, Entry>> heads;
    for (;;) {
        TArchiveRecord record;
        ReadStatus status = reader.Next(record);
        if (status == ReadStatus::End) break;
        // What was seen of the packing still tells the run's type.
        if (status == ReadStatus::Damaged || !reader.SkipData()) return;
        const int64_t dataOffset = record.Offset + kRecordOverhead + static_cast<int64_t>(record.Name.size());
        TPreviousRecord found{number, dataOffset, record.DataLength, record.Method, std::nullopt};
        // Without data hashes in the trailer the record gets no checksums, and RecordStandsIn has
        // to compare the content byte by byte.
        if (const TTrailerEntry* sums = HashesData(volume) ? volume.Trailer.Find(record.Offset) : nullptr)
            found.Checksums = *sums;
        heads.emplace_back(std::move(record.Name), Entry{record.Size, found});
        packedWith_[record.Method] = true;
    }
    // try_emplace keeps the entry already there, so of several records with one name the first one
    // read wins.
    for (auto& [name, entry] : heads) records_.try_emplace(std::move(name), entry);
}

// For type 2 and 1000 bytes, a method 2 record of 800 bytes fits. A stored one of 1000 bytes fits
// once a method 2 record has been seen, a sign that the run packed with that type and this file
// did not shrink. A method 3 record does not fit.
bool TPreviousArchive::MayStandIn(const TPreviousRecord& record, int32_t size, int type) const {
    if (record.Method == type && record.DataLength < size) return true;
    return record.Method == kStoredMethod && record.DataLength == size && packedWith_[type];
}

// The result points into records_, so it is good until the next Open.
const TPreviousRecord* TPreviousArchive::Find(const std::string& name, int32_t size, int type) {
    if (!headsRead_) ReadHeads();
    auto found = records_.find(name);
    if (found == records_.end() || found->second.Size != size) return nullptr;
    return MayStandIn(found->second.Record, size, type) ? &found->second.Record : nullptr;
}

// Checks a single head where the caller expects it, instead of reading all heads. The trailer must
// list the offset, so a record returned here carries Checksums.
std::optional<TPreviousRecord> TPreviousArchive::RecordAt(uint32_t volume, int64_t offset, const std::string& name,
                                                          int32_t size, int type) {
    TVolume* opened = OpenVolume(volume);
    const TTrailerEntry* sums = opened && HashesData(*opened) ? opened->Trailer.Find(offset) : nullptr;
    if (!sums) return std::nullopt;
    const int64_t headLength = kRecordOverhead + static_cast<int64_t>(name.size());
    auto inWindow = [&] {
        return windowVolume_ == volume && offset >= windowStart_ &&
               offset + headLength <= windowStart_ + static_cast<int64_t>(window_.size());
    };
    // The window is tested again after the move, because near the file's end it may hold less than
    // the whole head.
    if (!inWindow() && (!MoveWindow(volume, offset) || !inWindow())) return std::nullopt;
    const auto at = static_cast<std::size_t>(offset - windowStart_);
    const std::optional<TArchiveRecord> head =
        ParseRecordHead({window_.data() + at, window_.size() - at}, offset, opened->RecordsEnd);
    if (!head || head->Name != name || head->Size != size) return std::nullopt;
    // A matching method is evidence for stored records asked for later, and can spare them the
    // full ReadHeads below.
    if (head->Method == type) packedWith_[type] = true;
    // Whether a stored record is what this type writes depends on the whole
    // run, which packed all its volumes under one type.
    if (head->Method == kStoredMethod && !packedWith_[type] && !headsRead_) ReadHeads();
    // The data starts right after the head, whose length grows with the name.
    const TPreviousRecord record{volume, offset + headLength, head->DataLength, head->Method, *sums};
    if (!MayStandIn(record, size, type)) return std::nullopt;
    return record;
}

// The whole of the data must lie in the window; a part is not enough.
bool TPreviousArchive::Windowed(const TPreviousRecord& record) const {
    return record.Volume == windowVolume_ && record.DataOffset >= windowStart_ &&
           record.DataOffset + record.DataLength <= windowStart_ + static_cast<int64_t>(window_.size());
}

// The volume must have been opened already, as its Source is used unchecked. The window belongs to
// the new place even when reading fails; it is then empty and holds no head.
bool TPreviousArchive::MoveWindow(uint32_t volume, int64_t offset) {
    TByteSource& source = *volumes_[volume - 1].Source;
    window_.resize(kWindowBytes);
    windowVolume_ = volume;
    windowStart_ = offset;
    std::size_t filled = 0;
    if (source.Seek(offset)) {
        // A read may return less than asked, so it repeats until the window is full or the file
        // ends.
        while (filled < window_.size()) {
            const int64_t got = source.Read(window_.data() + filled, window_.size() - filled);
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
    }
    window_.resize(filled);
    return filled > 0;
}

// The record must come from this archive since its last Open, as finding it is what opened its
// volume.
TByteSource& TPreviousArchive::SourceOf(const TPreviousRecord& record) { return *volumes_[record.Volume - 1].Source; }

// On false, `data` may hold the pieces read before the failure.
bool TPreviousArchive::ReadData(const TPreviousRecord& record, std::vector<char>& data) {
    data.clear();
    data.reserve(static_cast<std::size_t>(record.DataLength));
    return ForEachDataPiece(record,
                            [&](std::span<const char> piece) { data.insert(data.end(), piece.begin(), piece.end()); });
}

bool TPreviousArchive::ForEachDataPiece(const TPreviousRecord& record,
                                        const std::function<void(std::span<const char>)>& consume) {
    if (record.DataLength == 0) return true;
    // Data up to half a window goes through the window, which then often holds the next records
    // too. Longer data is read in pieces beside it and leaves the window in place. If the file
    // ends before the data does, the second Windowed test fails and the direct read below reports
    // it.
    if (record.DataLength <= kWindowBytes / 2 &&
        (Windowed(record) || (MoveWindow(record.Volume, record.DataOffset) && Windowed(record)))) {
        consume({window_.data() + (record.DataOffset - windowStart_), static_cast<std::size_t>(record.DataLength)});
        return true;
    }
    if (!piece_) piece_ = std::make_unique_for_overwrite<char[]>(kWindowBytes);
    TRecordData reader(SourceOf(record), record);
    for (int64_t done = 0; done < record.DataLength;) {
        const std::ptrdiff_t got = reader.Read(reinterpret_cast<uint8_t*>(piece_.get()), kWindowBytes);
        if (got <= 0) return false;
        // The span points into a buffer that is used again, so consume must not keep it.
        consume({piece_.get(), static_cast<std::size_t>(got)});
        done += got;
    }
    return true;
}

bool TPreviousArchive::DataProven(const TPreviousRecord& record) {
    dataHasher_.ResetForData(record.Method);
    // The digest is taken after all pieces went in; a failed read skips it. The record must have
    // Checksums.
    return ForEachDataPiece(record, [&](std::span<const char> piece) { dataHasher_.Update(piece); }) &&
           dataHasher_.Digest() == record.Checksums->Data;
}

// The reader borrows the volume's source, so the archive must outlive it, and other reads from
// that volume must wait until it is finished.
std::unique_ptr<LZSHReader> TPreviousArchive::DataReader(const TPreviousRecord& record) {
    return std::make_unique<TRecordData>(SourceOf(record), record);
}

// Goes one of three ways: by hashes when the record has them, by direct comparison for stored
// data, else by expanding and comparing. `copy` holds the record's data when this returns true;
// after false it may hold a part and should be dropped.
bool RecordStandsIn(const TPreviousRecord& record, LZSHReader& data, LZSHReader& content, int32_t size,
                    TLZSHCompressor& codec, const LZSHProgress& progress, LZSHWriter& copy) {
    if (record.Checksums) return HashesMatch(record, data, content, size, progress, copy);
    TCopyingReader source(data, copy);
    TComparingWriter compare(content);
    if (record.Method == kStoredMethod)
        return record.DataLength == size && CopyCompares(source, size, compare, progress);
    LZSHJob job;
    job.inputLength = record.DataLength;
    job.outputSize = size;
    job.progress = progress;
    // Damage where expanding ignores the bits, or bytes after the stream,
    // would still expand to the content: the decoder holds those bits to what
    // the encoder writes, and the stream's end to the data length.
    job.asEncoded = true;
    // A clean decode is not enough: the comparison must also have covered exactly size bytes.
    return codec.Decode(compare, source, job) == LZSHStatus::Ok && compare.Compared() == size;
}
