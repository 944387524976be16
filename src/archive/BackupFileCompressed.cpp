// The compressed content blocks of TBackupFile: types 1 to 4 pack a file with
// the LZSH coder and keep the stream only when it is smaller than the file.
// Restore expands them through its record feed (RecordFeed.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/BackupFile.h"
#include "archive/FileContentReader.h"
#include "archive/PackedBuffer.h"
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

TBackupFile::CompressOutcome TBackupFile::WriteCompressedContent(int type, TFileContentReader& content, int32_t size) {
    static constexpr int32_t kSearchDepths[] = {64, 128, 256, TLZSHCompressor::Unlimited};
    feedback_.SetGaugeColor(GaugeColor::Blue);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return CompressOutcome::Stopped;
    feedback_.SetGaugeColor(GaugeColor::Navy);
    if (size == 0) return CompressOutcome::StoreInstead;

    compressor_->SearchLimit = kSearchDepths[type - 1];
    TPackedBuffer packed(size);
    LZSHJob job;
    job.inputLength = size;
    job.progress = [&](int64_t consumed) { return ProgressCancelled(consumed, size); };
    LZSHStatus status = compressor_->Run(0, packed, content, job);
    if (status == LZSHStatus::Cancelled) return CompressOutcome::Stopped;
    // A stream that would not be smaller, a full scratch disk or a read error:
    // the stored form decides (and reports a read error itself).
    if (status != LZSHStatus::Ok) return CompressOutcome::StoreInstead;

    writer_->PutContentHead(static_cast<uint8_t>(type), static_cast<int32_t>(packed.Size()));
    bool copied = packed.ForEachPiece([this](const char* data, std::size_t count) { writer_->PutBytes(data, count); });
    if (!copied) {
        FailFile(processFile_, SjisLiteral("圧縮データを一時ファイルから読み戻せませんでした。"));
        return CompressOutcome::Stopped;
    }
    feedback_.AppendReport("\t(" + FormatThousands(packed.Size(), 3) + "/" + FormatThousands(size, 3) + ")  [" +
                           Ratio(packed.Size(), size) + "%]");
    ReportSizeChange(content);
    return CompressOutcome::Written;
}
