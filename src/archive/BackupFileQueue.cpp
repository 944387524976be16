// The queued half of a compressed backup (PackingPipeline.h): files up to the
// pipeline's size are read whole on the caller's thread, packed side by
// side, and written here oldest first, with the report lines and gauge phases
// of a file packed as it is read. Whatever else the run reports waits its
// turn behind the files queued before it, so the report reads as if each
// file had been written before the next was opened.
#include <algorithm>

#include "archive/BackupFile.h"
#include "archive/FactsAhead.h"
#include "archive/FileContentReader.h"
#include "archive/PackingPipeline.h"
#include "archive/PreviousArchive.h"
#include "platform/Processors.h"
#include "util/Encoding.h"

namespace {

// How long the caller waits for a worker before it pumps messages again.
constexpr std::chrono::milliseconds kPumpInterval{50};
// Each packing thread keeps about three megabytes of search tables and
// buffers: past ten, a backup would pass 64 MB on a large tree for a few
// percent of speed.
constexpr int kMostPackingCores = 10;

}  // namespace

void TBackupFile::StartPacking() {
    pipeline_.reset();
    previous_.reset();
    factsAhead_.reset();
    const TBackupOptions& options = *backupOptions_;
    // A stored backup packs nothing, and takes records of the earlier archive only for files known unchanged.
    if (compressType_ == 0 && !options.KnownFile) return;
    const int cores = options.Cores > 0 ? options.Cores : std::min(UsableProcessors(), kMostPackingCores);
    if (compressType_ != 0) pipeline_ = std::make_unique<TPackingPipeline>(cores - 1);
    auto previous = options.PreviousArchive.empty() ? std::nullopt : NativePath(options.PreviousArchive);
    if (!previous) return;
    previous_ = std::make_unique<TPreviousArchive>();
    if (!previous_->Open(*previous)) previous_.reset();
    // Only files known unchanged are looked at before they are opened.
    if (previous_ && options.KnownFile) factsAhead_ = std::make_unique<TFactsAhead>();
}

bool TBackupFile::FinishPacking(bool ok) {
    // A run that failed still writes what came before the failure, as it
    // would have without the queue; a cancelled one writes nothing more.
    if (pipeline_ && (ok || !PollCancel())) ok = WriteQueued(true) && ok;
    pipeline_.reset();
    factsAhead_.reset();
    previous_.reset();
    return ok;
}

bool TBackupFile::QueueFile(const std::string& archiveName, const TFileFacts& facts, TFileHandle& source) {
    feedback_.SetGaugeColor(GaugeColor::Blue);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return false;
    feedback_.SetGaugeColor(GaugeColor::Navy);
    auto job = std::make_unique<TPackingJob>();
    job->Name = archiveName;
    job->Facts = facts;
    const auto size = static_cast<int32_t>(facts.Size);
    job->Type = compressType_;
    job->Content.resize(static_cast<std::size_t>(size));
    TFileContentReader content(source, size, hasher_, contentHook_);
    for (int32_t done = 0; done < size;) {
        std::ptrdiff_t got =
            content.Read(reinterpret_cast<uint8_t*>(job->Content.data() + done), static_cast<std::size_t>(size - done));
        if (got <= 0) {
            if (!WriteQueued(true)) return false;
            feedback_.AppendReport("\r\n" + archiveName + " ");
            return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
        }
        done += static_cast<int32_t>(got);
        if (ProgressCancelled(done, size)) return false;
    }
    job->SizeChanged = content.SizeChanged();
    job->Hash = hasher_.Digest();
    source.Close();
    if (const std::optional<TPreviousRecord> record = PreviousRecordFor(archiveName, size)) {
        // An earlier archive that cannot be read here just offers nothing.
        if (previous_->ReadData(*record, job->Previous)) job->PreviousRecord = *record;
    }
    pipeline_->Submit(std::move(job));
    return true;
}

std::optional<TPreviousRecord> TBackupFile::PreviousRecordFor(const std::string& archiveName, int32_t size) {
    if (!previous_) return std::nullopt;
    // Without a trailer that vouches for offsets, by name: the data is then compared byte for byte.
    if (backupOptions_->KnownRecordOffset)
        if (const std::optional<TRecordPlace> place = backupOptions_->KnownRecordOffset(archiveName);
            place && previous_->HashesData(place->Volume))
            return previous_->RecordAt(place->Volume, place->Offset, archiveName, size, compressType_);
    const TPreviousRecord* found = previous_->Find(archiveName, size, compressType_);
    return found ? std::optional<TPreviousRecord>(*found) : std::nullopt;
}

bool TBackupFile::QueueUnread(const std::string& archiveName, const TFileFacts& facts, const TPreviousRecord& record,
                              const TContentHash& hash) {
    auto job = std::make_unique<TPackingJob>();
    job->Name = archiveName;
    job->Facts = facts;
    job->Hash = hash;
    job->UnreadRecord = record;
    pipeline_->SubmitDone(std::move(job));
    return WriteQueued(false);
}

bool TBackupFile::WriteQueued(bool all) {
    // A failure reported while a queued file is written needs no more writing first.
    if (!pipeline_ || writingQueued_) return true;
    writingQueued_ = true;
    auto oldestProgress = [this] {
        const TPackingJob* oldest = pipeline_->Oldest();
        return oldest && ProgressCancelled(oldest->Consumed.load(std::memory_order_relaxed), oldest->Size());
    };
    bool ok = true;
    for (;;) {
        while (std::unique_ptr<TPackingJob> job = pipeline_->TakeFinished()) {
            if (!(ok = WriteJob(*job))) break;
        }
        if (!ok || (all ? pipeline_->Empty() : !pipeline_->Full())) break;
        // The caller packs a waiting file itself rather than sit idle.
        const TPackingJob* packed = pipeline_->PackOne([&](int64_t) { return oldestProgress(); });
        if (packed && packed->Cancelled) ok = false;
        if (!packed) pipeline_->AwaitFinished(kPumpInterval);
        if (!ok || oldestProgress()) {
            ok = false;
            break;
        }
    }
    writingQueued_ = false;
    // The jobs left behind a failure or a cancel are never written.
    if (!ok) pipeline_.reset();
    return ok;
}

bool TBackupFile::WriteJob(TPackingJob& job) {
    if (job.Cancelled) return false;
    if (job.Name.empty()) {
        feedback_.AppendReport(job.Note);
        return true;
    }
    // Packed, its exact length is known: a volume takes records up to its last byte.
    const int64_t dataLength = job.UnreadRecord ? job.UnreadRecord->DataLength
                               : job.Packed     ? job.Packed->Size()
                                                : job.Size();
    if (!MakeRoom(job.Name, dataLength)) return false;
    BeginRecord(job.Name, job.Facts);
    if (job.UnreadRecord) {
        if (!WriteUnreadRecord(*job.UnreadRecord, job.Size())) return false;
    } else if (job.Packed) {
        if (!WritePackedContent(job.Method, *job.Packed, job.Size())) return false;
    } else {
        LZSHMemoryReader content(reinterpret_cast<const uint8_t*>(job.Content.data()), job.Content.size());
        if (!WriteStoredContent(content, job.Size())) return false;
    }
    SetContentHash(job.Hash);
    ReportSizeChange(job.SizeChanged);
    return FinishRecord();
}
