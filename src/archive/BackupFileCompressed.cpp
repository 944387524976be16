// The compressed content blocks of TBackupFile: types 1 to 4 pack a file with
// the LZSH coder and keep the stream only when it is smaller than the file;
// methods 1 to 4 expand on restore, never past the recorded size.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/BackupFile.h"
#include "archive/FileContentReader.h"
#include "archive/PackedBuffer.h"
#include "archive/PackingPipeline.h"
#include "archive/PreviousArchive.h"
#include "codec/LZSHCompressor.h"
#include "util/Encoding.h"
#include "util/NumberFormat.h"

namespace {

// The current record's data, straight out of the archive reader's buffer.
class TRecordDataReader : public LZSHReader {
public:
    explicit TRecordDataReader(TArchiveReader& reader) : reader_(reader) {}

    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override {
        if (pending_.empty() && !reader_.NextDataBlock(pending_)) return -1;
        std::size_t count = std::min(size, pending_.size());
        std::memcpy(buffer, pending_.data(), count);
        pending_ = pending_.subspan(count);
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    TArchiveReader& reader_;
    std::span<const char> pending_;
};

// The restored file, or nothing at all when an archive is only verified.
class TRestoredFileWriter : public LZSHWriter {
public:
    explicit TRestoredFileWriter(TFileHandle* file) : file_(file) {}
    bool Write(const uint8_t* data, std::size_t size) override { return !file_ || file_->WriteAll(data, size); }

private:
    TFileHandle* file_;
};

// Packed bytes per hundred bytes of the file, in the system's own fixed format:
// rounded half away from zero and never with a locale's decimal comma.
std::string Ratio(int64_t packed, int64_t size) {
    return FormatFixed(static_cast<double>(packed) * 100.0 / static_cast<double>(size));
}

}  // namespace

TBackupFile::CompressOutcome TBackupFile::WriteCompressedContent(const std::string& archiveName,
                                                                 TFileContentReader& content, int32_t size) {
    feedback_.SetGaugeColor(GaugeColor::Blue);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return CompressOutcome::Stopped;
    feedback_.SetGaugeColor(GaugeColor::Navy);
    if (previous_ && previous_->Find(archiveName, size, compressType_)) {
        CompressOutcome reused = ReuseRecord(archiveName, content, size);
        if (reused != CompressOutcome::StoreInstead) return reused;
    }
    if (size == 0) return CompressOutcome::StoreInstead;

    compressor_->SearchLimit = SearchDepth(compressType_);
    TPackedBuffer packed(size);
    LZSHJob job;
    job.inputLength = size;
    job.progress = [&](int64_t consumed) { return ProgressCancelled(consumed, size); };
    LZSHStatus status = compressor_->Run(0, packed, content, job);
    if (status == LZSHStatus::Cancelled) return CompressOutcome::Stopped;
    // A stream that would not be smaller, a full scratch disk or a read error:
    // the stored form decides (and reports a read error itself).
    if (status != LZSHStatus::Ok) return CompressOutcome::StoreInstead;
    if (!WritePackedContent(static_cast<uint8_t>(compressType_), packed, size)) return CompressOutcome::Stopped;
    ReportSizeChange(content.SizeChanged());
    return CompressOutcome::Written;
}

TBackupFile::CompressOutcome TBackupFile::ReuseRecord(const std::string& archiveName, TFileContentReader& content,
                                                      int32_t size) {
    const TPreviousRecord& record = *previous_->Find(archiveName, size, compressType_);
    std::unique_ptr<LZSHReader> data = previous_->DataReader(record);
    // The copy refuses nothing the record holds: a stored record is as long as the file.
    TPackedBuffer copy(static_cast<int64_t>(size) + 1);
    auto progress = [&](int64_t consumed) { return ProgressCancelled(consumed, record.DataLength); };
    if (MatchRecord(record.Method, record.DataLength, *data, content, size, *compressor_, progress, copy)) {
        if (!WritePackedContent(record.Method, copy, size)) return CompressOutcome::Stopped;
        ReportSizeChange(content.SizeChanged());
        return CompressOutcome::Written;
    }
    if (PollCancel()) return CompressOutcome::Stopped;
    if (!content.Rewind()) {
        FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
        return CompressOutcome::Stopped;
    }
    return CompressOutcome::StoreInstead;
}

bool TBackupFile::WritePackedContent(uint8_t method, TPackedBuffer& packed, int32_t size) {
    writer_->PutContentHead(method, static_cast<int32_t>(packed.Size()));
    bool copied = packed.ForEachPiece([this](const char* data, std::size_t count) { writer_->PutBytes(data, count); });
    if (!copied) return FailFile(processFile_, SjisLiteral("圧縮データを一時ファイルから読み戻せませんでした。"));
    if (method == kStoredMethod)
        ReportStored(size);
    else
        feedback_.AppendReport("\t(" + FormatThousands(packed.Size(), 3) + "/" + FormatThousands(size, 3) + ")  [" +
                               Ratio(packed.Size(), size) + "%]");
    return true;
}

TBackupFile::ContentResult TBackupFile::ReadCompressedContent(const TArchiveRecord& record, TFileHandle* output,
                                                              int64_t& written) {
    feedback_.SetGaugeColor(GaugeColor::Maroon);
    TRecordDataReader input(*reader_);
    TRestoredFileWriter sink(output);
    LZSHJob job;
    job.inputLength = record.DataLength;
    job.outputSize = record.Size;
    job.progress = [&](int64_t consumed) { return ProgressCancelled(consumed, record.DataLength); };
    LZSHStatus status = compressor_->Run(1, sink, input, job);
    written = compressor_->BytesWritten();
    switch (status) {
        case LZSHStatus::Ok:
            return ContentResult::Ok;
        case LZSHStatus::Cancelled:
            return ContentResult::Cancelled;
        case LZSHStatus::WriteFailed:
            return ContentResult::WriteFailed;
        case LZSHStatus::ReadFailed:  // the archive itself ends inside the data
            return ContentResult::Damaged;
        default:
            return ContentResult::CorruptStream;
    }
}
