// Feeds arbitrary bytes to the archive reader the way restore and verify meet
// them, straight from memory, restoring into a scratch directory. Nothing may
// be written outside that directory, no input may crash or hang the reader,
// and every failure must leave its reason. A record head parsed straight at
// its offset (as a repeat backup reads a known record) must be the head the
// reader took there.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "archive/ArchiveStream.h"
#include "archive/BackupFile.h"
#include "archive/ByteStream.h"
#include "archive/RunFeedback.h"
#include "util/Encoding.h"

namespace {

class TQuietFeedback : public TRunFeedback {
public:
    void SetReport(const std::string&) override {}
    void AppendReport(const std::string&) override {}
    void ShowGaugePanel(bool) override {}
    void SetGaugeProgress(int) override {}
    void SetGaugeColor(GaugeColor) override {}
    bool PumpAndCheckCancel() override { return false; }
    std::string ApplicationTitle() const override { return "fuzz"; }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void ShowFailure(const std::string&, const std::string&) override {}
};

// A private directory for the whole process, removed at its end.
struct TScratch {
    TScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-fuzz-XXXXXX").native();
        if (!mkdtemp(pattern.data())) abort();
        path = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

void ExpectHeadsParsedInPlace(std::span<const char> bytes) {
    TMemorySource source(bytes);
    TArchiveReader reader;
    if (!reader.Open(source)) return;
    const TTrailer& trailer = reader.Trailer();
    const auto recordsEnd = trailer.Status == TrailerStatus::Valid ? trailer.Start : static_cast<int64_t>(bytes.size());
    TArchiveRecord record;
    while (reader.Next(record) == ReadStatus::Record) {
        const auto at = static_cast<std::size_t>(record.Offset);
        const std::optional<TArchiveRecord> head = ParseRecordHead(bytes.subspan(at), record.Offset, recordsEnd);
        if (!head || head->Name != record.Name || head->Size != record.Size || head->Method != record.Method ||
            head->DataLength != record.DataLength || head->Times.LastWrite != record.Times.LastWrite)
            abort();
        if (!reader.SkipData()) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const TScratch holder;
    const fs::path& scratch = holder.path;
    const fs::path target = scratch / "target";
    fs::remove_all(target);
    fs::create_directory(target);

    ExpectHeadsParsedInPlace({reinterpret_cast<const char*>(data), size});
    TQuietFeedback feedback;
    TBackupFile file(feedback);
    TMemorySource archive({reinterpret_cast<const char*>(data), size});
    bool whole = file.Verify(archive);
    if (whole == !file.FailureReason().empty()) abort();
    bool restored = file.Restore(archive, Utf8ToSjis(target.native()).value());
    if (restored == !file.FailureReason().empty()) abort();
    // Restore reads what verify reads; it may fail more (a name taken by a
    // directory), never less.
    if (restored && !whole) abort();
    for (const auto& entry : fs::directory_iterator(scratch))
        if (entry.path() != target) abort();
    return 0;
}
