/*
 * Turns an index of stored files into one block of bytes and back, finds entries in it by name,
 * and keeps it in a cache file. Saving runs Encode and writes the result through a pending file;
 * loading reads the whole file, lets Decode check it, and then compares the set folder. Encode,
 * GetEntry and Decode share one field order, so a change to one must be made in all. Bytes that
 * fail a check give no index rather than a partial one.
 */
#include "run/FileIndex.h"

#include <algorithm>
#include <cstring>

#include "platform/PendingFile.h"
#include "platform/PrivateFolder.h"
#include "util/LittleEndian.h"

namespace {

constexpr std::string_view kMagic = "SORVANE-INDEX";
// Decode accepts this number alone, so raise it with any change of the layout; kEntryFixedLength
// must follow the fields too.
constexpr uint32_t kVersion = 2;
constexpr std::size_t kHashLength = 16;
// An entry besides its name: the name's length, the volume, seven 8-byte fields and the 16-byte hash.
constexpr std::size_t kEntryFixedLength = 4 + 4 + 8 * 7 + 16;

// The length counts bytes, not characters: "ab" becomes 02 00 00 00 61 62, and an empty text is
// four zero bytes.
void PutText(std::string& out, std::string_view text) {
    AppendLittleEndian<uint32_t>(out, static_cast<uint32_t>(text.size()));
    out += text;
}

TContentHash HashOf(std::string_view bytes) {
    TContentHasher hasher;
    hasher.Update(bytes);
    return hasher.Digest();
}

// Reads fields from the front of the bytes; once anything is missing every
// later read fails too.
class TFieldReader {
public:
    explicit TFieldReader(std::string_view bytes) : bytes_(bytes) {}

    template <typename T>
    bool Get(T& value) {
        if (bytes_.size() < sizeof(T)) return false;
        uint64_t raw = 0;
        // The lowest byte comes first, so 02 01 reads as 2 + 256 = 258. The step through uint8_t
        // keeps a byte above 127 from spreading its sign into the higher bits.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            raw |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[i])) << (8 * i);
        value = static_cast<T>(raw);
        bytes_.remove_prefix(sizeof(T));
        return true;
    }
    bool GetText(std::string& text) {
        uint32_t length = 0;
        // The length is checked against what is left before the text is taken, so a length that is
        // too large fails instead of giving a shortened text.
        if (!Get(length) || bytes_.size() < length) return false;
        text.assign(bytes_.substr(0, length));
        bytes_.remove_prefix(length);
        return true;
    }
    std::size_t Left() const { return bytes_.size(); }

private:
    std::string_view bytes_;
};

bool GetEntry(TFieldReader& in, std::string& name, TIndexEntry& entry) {
    int64_t lines = 0;
    TFileIdentity& id = entry.Identity;
    bool ok = in.GetText(name) && in.Get(id.Device) && in.Get(id.Inode) && in.Get(entry.Size) &&
              in.Get(id.ModifiedNs) && in.Get(id.ChangedNs) && in.Get(entry.Volume) && in.Get(entry.RecordOffset) &&
              in.Get(entry.Hash.Low) && in.Get(entry.Hash.High) && in.Get(lines);
    // A stored -1 leaves Lines empty, which keeps "not counted" apart from a file of 0 lines.
    // Values below -1 are refused in the return.
    if (lines >= 0) entry.Lines = lines;
    // Volumes count from 1.
    return ok && lines >= -1 && entry.Volume >= 1;
}

}  // namespace

// The pointer leads into Files and holds only until Files is changed. Although const, a lookup may
// rebuild positions_, so calls from several threads on one index need a lock around them.
const TIndexEntry* TFileIndex::Find(const std::string& name, TCursor& cursor) const {
    std::size_t at = cursor.Next;
    auto isAt = [&](std::size_t i) { return i < Files.size() && Files[i].Name == name; };
    // After a hit at 4 the cursor is 5; asking for the same name again finds it at 4 and leaves
    // the cursor at 5, ready for the next file.
    if (!isAt(at) && at > 0 && isAt(at - 1)) return &Files[at - 1].Entry;
    if (!isAt(at)) {
        auto found = positions_.find(name);
        // Made at the first miss, and again once Files no longer agree with it.
        if (positions_.size() != Files.size() || (found != positions_.end() && !isAt(found->second))) {
            positions_.clear();
            for (std::size_t i = 0; i < Files.size(); ++i) positions_.try_emplace(Files[i].Name, i);
            found = positions_.find(name);
        }
        // An unknown name leaves the cursor where it was, so a new file among known ones does not
        // cost the walk its place.
        if (found == positions_.end()) return nullptr;
        at = found->second;
    }
    cursor.Next = at + 1;
    return &Files[at].Entry;
}

const TIndexEntry* TFileIndex::Unchanged(const std::string& name, const TFileFacts& facts, TCursor& cursor) const {
    const TIndexEntry* found = Find(name, cursor);
    if (!found) return nullptr;
    const TIndexEntry& entry = *found;
    // With a run begun at 10 s the limit is 8 s: an entry changed at 7.9 s can be trusted, one
    // changed at exactly 8 s cannot.
    const int64_t settled = StartedNs - kRacyMargin;
    if (entry.Identity != facts.Identity || entry.Size != facts.Size) return nullptr;
    if (entry.Identity.ModifiedNs >= settled || entry.Identity.ChangedNs >= settled) return nullptr;
    return &entry;
}

std::string TFileIndex::Encode() const {
    std::string out(kMagic);
    // The 64 covers the fixed fields around the entries: version 4, two text lengths 8, start 8,
    // count 4 and hash 16 make 40 bytes.
    std::size_t length = kMagic.size() + 64 + SetFolder.size() + Archive.size();
    for (const TIndexedFile& file : Files) length += kEntryFixedLength + file.Name.size();
    out.reserve(length);
    AppendLittleEndian<uint32_t>(out, kVersion);
    PutText(out, SetFolder);
    PutText(out, Archive);
    AppendLittleEndian<int64_t>(out, StartedNs);
    AppendLittleEndian<uint32_t>(out, static_cast<uint32_t>(Files.size()));
    for (const auto& [name, entry] : Files) {
        PutText(out, name);
        AppendLittleEndian<uint64_t>(out, entry.Identity.Device);
        AppendLittleEndian<uint64_t>(out, entry.Identity.Inode);
        AppendLittleEndian<int64_t>(out, entry.Size);
        AppendLittleEndian<int64_t>(out, entry.Identity.ModifiedNs);
        AppendLittleEndian<int64_t>(out, entry.Identity.ChangedNs);
        AppendLittleEndian<uint32_t>(out, entry.Volume);
        AppendLittleEndian<int64_t>(out, entry.RecordOffset);
        AppendLittleEndian<uint64_t>(out, entry.Hash.Low);
        AppendLittleEndian<uint64_t>(out, entry.Hash.High);
        AppendLittleEndian<int64_t>(out, entry.Lines.value_or(-1));
    }
    // Taken before its own bytes are appended, since Decode hashes everything except the last 16
    // bytes.
    const TContentHash own = HashOf(out);
    AppendLittleEndian<uint64_t>(out, own.Low);
    AppendLittleEndian<uint64_t>(out, own.High);
    return out;
}

std::optional<TFileIndex> TFileIndex::Decode(std::string_view bytes) {
    // At least 13 + 16 = 29 bytes are needed, which also keeps the subtraction for the body from
    // wrapping below zero.
    if (bytes.size() < kMagic.size() + kHashLength || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - kHashLength);
    TFieldReader tail(bytes.substr(body.size()));
    TContentHash own;
    if (!tail.Get(own.Low) || !tail.Get(own.High) || HashOf(body) != own) return std::nullopt;

    TFieldReader in(body.substr(kMagic.size()));
    TFileIndex index;
    uint32_t version = 0;
    uint32_t count = 0;
    // The count is held against the bytes left before Files is resized: 800 bytes can hold at most
    // 800 / 80 = 10 entries, so a larger count is refused without allocating for it.
    if (!in.Get(version) || version != kVersion || !in.GetText(index.SetFolder) || !in.GetText(index.Archive) ||
        !in.Get(index.StartedNs) || !in.Get(count) || count > in.Left() / kEntryFixedLength)
        return std::nullopt;
    index.Files.resize(count);
    for (TIndexedFile& file : index.Files)
        if (!GetEntry(in, file.Name, file.Entry)) return std::nullopt;
    // A name listed twice is never written.
    std::vector<std::string_view> names;
    names.reserve(count);
    for (const TIndexedFile& file : index.Files) names.push_back(file.Name);
    // Sorting brings equal names together. Only the views are sorted, so Files keeps the record
    // order that the cursors rely on.
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) return std::nullopt;
    // Bytes left over after the last entry mean that the count and the content disagree.
    if (in.Left() != 0) return std::nullopt;
    return index;
}

std::filesystem::path FileIndexPath(const std::filesystem::path& cacheFolder, const std::string& realSetFolder) {
    return cacheFolder / (HashText(HashOf(realSetFolder)) + ".index");
}

std::optional<TFileIndex> LoadFileIndex(const std::filesystem::path& path, const std::string& realSetFolder) {
    const TWholeFile file = ReadWholeFile(path);
    if (file.Status != WholeFileStatus::Read) return std::nullopt;
    std::optional<TFileIndex> index = TFileIndex::Decode(file.Bytes);
    // The file name carries only a hash of the folder's path, so the full path stored inside
    // decides whether the index belongs to this folder.
    if (!index || index->SetFolder != realSetFolder) return std::nullopt;
    return index;
}

// Each step runs only if the one before it succeeded, so Commit is not reached after a failed
// write.
bool SaveFileIndex(const std::filesystem::path& path, const TFileIndex& index) {
    if (!MakePrivateFolders(path.parent_path())) return false;
    const std::string bytes = index.Encode();
    TPendingFile file;
    // A crash leaves the old index, the new one or bytes that fail its hash: no flush is needed.
    return file.Create(path) && file.Handle().WriteAll(bytes.data(), bytes.size()) &&
           file.Commit(PendingDurability::Cache);
}
