// The compressed content blocks of TBackupFile: types 1 to 4 pack a file with
// the LZSH coder and keep the stream only when it is smaller than the file.
// Restore expands them through its record feed (RecordFeed.h).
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
    if (const std::optional<TPreviousRecord> record = PreviousRecordFor(archiveName, size)) {
        CompressOutcome reused = ReuseRecord(*record, content, size);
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

TBackupFile::CompressOutcome TBackupFile::ReuseRecord(const TPreviousRecord& record, TFileContentReader& content,
                                                      int32_t size) {
    std::unique_ptr<LZSHReader> data = previous_->DataReader(record);
    // The copy refuses nothing the record holds: a stored record is as long as the file.
    TPackedBuffer copy(static_cast<int64_t>(size) + 1);
    auto progress = [&](int64_t consumed) { return ProgressCancelled(consumed, record.DataLength); };
    if (RecordStandsIn(record, *data, content, size, *compressor_, progress, copy)) {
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
    BeginData(method, static_cast<int32_t>(packed.Size()));
    if (!packed.ForEachPiece([this](const char* data, std::size_t count) { PutData({data, count}); }))
        return FailFile(processFile_, SjisLiteral("圧縮データを一時ファイルから読み戻せませんでした。"));
    EndData(dataHasher_.Digest(), method, static_cast<int32_t>(packed.Size()), size);
    return true;
}

void TBackupFile::BeginData(uint8_t method, int32_t dataLength) {
    writer_->PutContentHead(method, dataLength);
    dataHasher_.ResetForData(method);
}

void TBackupFile::PutData(std::span<const char> data) {
    writer_->PutBytes(data.data(), data.size());
    dataHasher_.Update(data);
}

void TBackupFile::EndData(const TContentHash& dataHash, uint8_t method, int32_t dataLength, int32_t size) {
    sums_.back().Data = dataHash;
    dataHashed_ = true;
    if (method == kStoredMethod)
        ReportStored(size);
    else
        feedback_.AppendReport("\t(" + FormatThousands(dataLength, 3) + "/" + FormatThousands(size, 3) + ")  [" +
                               Ratio(dataLength, size) + "%]");
}
