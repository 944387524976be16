#include "archive/BackupFile.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "archive/ArchiveNames.h"
#include "codec/LZSHCompressor.h"
#include "util/Encoding.h"
#include "util/MatchMask.h"
#include "util/NumberFormat.h"

namespace fs = std::filesystem;

namespace {

// Damaged records are listed by name up to this many in one message.
constexpr std::size_t kListedNames = 10;

std::string JoinNative(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "/" + name;
}

// A native relative name as the report shows archive names: Shift-JIS, '\' between parts.
std::string ReportName(const std::string& relative) {
    std::string text = DisplayName(relative);
    // '/' is never the second byte of a double-byte character.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

int Percent(int64_t done, int64_t total) {
    return total > 0 ? static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)) : 100;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

TBackupFile::TBackupFile(TRunFeedback& feedback)
    : feedback_(feedback), compressor_(std::make_unique<TLZSHCompressor>()) {}

TBackupFile::~TBackupFile() = default;

bool TBackupFile::ProgressDue() {
    static uint32_t lastTick = 0;
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    uint32_t tick = static_cast<uint32_t>(now.count());
    if (static_cast<uint32_t>(tick - lastTick) <= 50) return false;
    lastTick = tick;
    return true;
}

bool TBackupFile::PollCancel() { return feedback_.PumpAndCheckCancel(); }

void TBackupFile::SetProcessFile(std::string path) {
    processFile_ = std::move(path);
    if (OnProcessFileChange) OnProcessFileChange(*this);
}

bool TBackupFile::Backup(const std::string& archivePath, const std::string& sourceDirectory,
                         const std::string& includeMasks, const std::string& excludeMasks, int compressType) {
    if (compressType < 0 || compressType > kHighestMethod) return false;
    auto archiveNative = NativePath(archivePath);
    auto rootNative = NativePath(sourceDirectory);
    if (!archiveNative || !rootNative) return false;
    std::error_code error;
    archivePath_ = fs::absolute(*archiveNative, error);
    if (error) return false;
    TPendingFile archive;
    if (!archive.Create(archivePath_)) return false;
    rootDirectory_ = sourceDirectory;
    rootNative_ = *rootNative;
    includeMasks_ = includeMasks;
    excludeMasks_ = excludeMasks;
    compressType_ = compressType;

    TArchiveWriter writer(archive.Handle());
    writer_ = &writer;
    feedback_.SetReport(sourceDirectory + SjisLiteral("\r\n  ディレクトリのバックアップを開始しました。\r\n\r\n") +
                        SjisPath(archivePath_).value_or(archivePath) +
                        SjisLiteral("\r\n  ファイルへ、バックアップします。\r\n\r\n"));
    fileCount_ = 0;
    feedback_.ShowGaugePanel(true);
    walkChain_.clear();
    if (auto id = DirectoryIdOf(rootNative_)) walkChain_.push_back(*id);
    bool ok = WalkDirectory("", rootNative_);
    writer.PutByte(kEndByte);
    feedback_.ShowGaugePanel(false);
    writer_ = nullptr;
    if (PollCancel()) return false;
    if (ok && !(writer.Flush() && archive.Commit()))
        ok = FailFile(SjisPath(archivePath_).value_or(archivePath), SjisLiteral("アーカイブを書き込めませんでした。"));
    feedback_.AppendReport(SjisLiteral("\r\n\r\n  バックアップを終了しました。\r\n\r\n  計： ") +
                           std::to_string(fileCount_) +
                           SjisLiteral("個のファイルをバックアップしました。\r\n  実行結果：： ") +
                           SjisLiteral(ok ? "正常終了" : "異常終了"));
    return ok;
}

bool TBackupFile::WalkDirectory(const std::string& prefix, const fs::path& directory) {
    auto entries = ListDirectory(directory);
    if (!entries) {
        // Nothing below it can be stored; the run goes on, the report says so.
        if (!prefix.empty()) ReportSkipped(prefix, SjisLiteral("[読み取れないため、たどりません]"));
        return true;
    }
    std::vector<const TDirectoryEntry*> subdirectories;
    for (const TDirectoryEntry& entry : *entries) {
        if (entry.Kind == EntryKind::Directory) {
            subdirectories.push_back(&entry);
            continue;
        }
        std::string maskName = MaskName(entry.Name);
        if (!MatchMaskList(maskName, includeMasks_) || MatchMaskList(maskName, excludeMasks_)) continue;
        if (!BackupEntry(JoinNative(prefix, entry.Name), directory / entry.Name, entry.Kind)) return false;
    }
    for (const TDirectoryEntry* entry : subdirectories)
        if (!WalkSubdirectory(JoinNative(prefix, entry->Name), directory / entry->Name)) return false;
    return true;
}

bool TBackupFile::WalkSubdirectory(const std::string& relative, const fs::path& directory) {
    auto id = DirectoryIdOf(directory);
    if (!id) return true;
    if (std::find(walkChain_.begin(), walkChain_.end(), *id) != walkChain_.end()) {
        ReportSkipped(relative, SjisLiteral("[上位のディレクトリへのリンクのため、たどりません]"));
        return true;
    }
    walkChain_.push_back(*id);
    bool ok = WalkDirectory(relative, directory);
    walkChain_.pop_back();
    return ok;
}

bool TBackupFile::BackupEntry(const std::string& relative, const fs::path& path, EntryKind kind) {
    if (kind != EntryKind::File) {
        ReportSkipped(relative, SjisLiteral("[通常のファイルではないため、保存しません]"));
        return true;
    }
    std::string archiveName;
    switch (ToArchiveName(relative, archiveName)) {
        case NameProblem::Backslash:
            return FailFile(DisplayName(path.native()),
                            SjisLiteral("名前に \\ を含むファイルはアーカイブに記録できません。"));
        case NameProblem::NotShiftJis:
            return FailFile(DisplayName(path.native()),
                            SjisLiteral("Shift-JIS で表せない文字を含む名前はアーカイブに記録できません。"));
        case NameProblem::None:
            break;
    }
    SetProcessFile(DisplayName(path.native()));
    return StoreFile(archiveName, path);
}

bool TBackupFile::StoreFile(const std::string& archiveName, const fs::path& path) {
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return false;
    TFileTimes times;
    TFileHandle source = OpenWithRetries(path, times);
    if (!source.IsOpen()) return false;
    auto size = source.Size();
    if (!size) return FailFile(processFile_, SjisLiteral("ファイルの長さを読めませんでした。"));
    if (*size > kFormatLimit)
        return FailFile(processFile_, SjisLiteral("2GB 以上のファイルはアーカイブに記録できません。"));
    int64_t recordEnd = writer_->Position() + kRecordOverhead + static_cast<int64_t>(archiveName.size()) + *size;
    if (recordEnd + 1 > kFormatLimit)
        return FailFile(processFile_, SjisLiteral("アーカイブが 2GB を超えるため、このファイルを記録できません。"));

    writer_->PutByte(kRecordMarker);
    writer_->PutBytes(archiveName.data(), archiveName.size());
    writer_->PutByte(0);
    feedback_.AppendReport("\r\n" + archiveName + " ");
    writer_->PutInt32(static_cast<int32_t>(*size));
    writer_->PutUInt64(times.Creation);
    writer_->PutUInt64(times.LastAccess);
    writer_->PutUInt64(times.LastWrite);
    if (!WriteContent(compressType_, source, static_cast<int32_t>(*size))) return false;
    source.Close();
    feedback_.SetGaugeProgress(100);
    if (PollCancel()) return false;
    if (writer_->Failed())
        return FailFile(SjisPath(archivePath_).value_or(""), SjisLiteral("アーカイブを書き込めませんでした。"));
    ++fileCount_;
    return true;
}

TFileHandle TBackupFile::OpenWithRetries(const fs::path& path, TFileTimes& times) {
    for (;;) {
        for (int attempt = 0; attempt < RetryAttempts; ++attempt) {
            TFileHandle file = OpenForReading(path);
            auto read = file.IsOpen() ? file.Times() : std::nullopt;
            if (read) {
                times = *read;
                return file;
            }
            std::this_thread::sleep_for(RetryPause);
            if (PollCancel()) return TFileHandle();
        }
        std::string question = Quoted(processFile_) + SjisLiteral(" を開けませんでした。\n再試行しますか？");
        if (!feedback_.AskYesNo(feedback_.ApplicationTitle(), question)) return TFileHandle();
    }
}

bool TBackupFile::WriteContent(int type, TFileHandle& source, int32_t size) {
    if (type != 0) {
        switch (WriteCompressedContent(type, source, size)) {
            case CompressOutcome::Written:
                return true;
            case CompressOutcome::Stopped:
                return false;
            case CompressOutcome::StoreInstead:
                break;
        }
        if (!source.Seek(0)) return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
    }
    return WriteStoredContent(source, size);
}

bool TBackupFile::WriteStoredContent(TFileHandle& source, int32_t size) {
    feedback_.SetGaugeColor(GaugeColor::Blue);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return false;
    writer_->PutByte(0);
    writer_->PutInt32(size);
    // The record already holds the size read at opening: a file that shrinks
    // meanwhile is filled up with zeros, one that grows is cut, so the archive
    // stays well-formed either way.
    int64_t done = 0;
    bool shrank = false;
    while (done < size) {
        std::span<char> room = writer_->Reserve(static_cast<std::size_t>(size - done));
        int64_t got = shrank ? 0 : source.Read(room.data(), room.size());
        if (got < 0) return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
        if (got == 0) {
            shrank = true;
            std::memset(room.data(), 0, room.size());
            got = static_cast<int64_t>(room.size());
        }
        writer_->Commit(static_cast<std::size_t>(got));
        done += got;
        if (ProgressCancelled(done, size)) return false;
    }
    feedback_.SetGaugeProgress(100);
    if (PollCancel()) return false;
    static const std::string stored = SjisLiteral(")  [無圧縮]");
    feedback_.AppendReport("\t(" + FormatThousands(size, 3) + stored);
    ReportSizeChange(source, shrank);
    return true;
}

void TBackupFile::ReportSizeChange(TFileHandle& source, bool shrank) {
    char probe = 0;
    bool grew = !shrank && source.Read(&probe, 1) > 0;
    if (shrank || grew)
        feedback_.AppendReport(SjisLiteral("  ※保存中にサイズが変わったため、開いた時のサイズで保存しました"));
}

bool TBackupFile::ProgressCancelled(int64_t done, int64_t total) {
    if (!ProgressDue()) return false;
    feedback_.SetGaugeProgress(Percent(done, total));
    return PollCancel();
}

bool TBackupFile::FailFile(const std::string& name, const std::string& reason) {
    feedback_.AppendReport("\r\n" + Quoted(name) + " " + reason);
    feedback_.ShowFailure(feedback_.ApplicationTitle(), Quoted(name) + "\n" + reason);
    return false;
}

void TBackupFile::ReportSkipped(const std::string& relative, const std::string& reason) {
    feedback_.AppendReport("\r\n" + ReportName(relative) + " " + reason);
}

bool TBackupFile::Restore(const std::string& archivePath, const std::string& targetDirectory) {
    auto target = NativePath(targetDirectory);
    if (!target) return false;
    rootDirectory_ = targetDirectory;
    rootNative_ = *target;
    TTargetTree tree(*target);
    return ReadArchive(archivePath, &tree, SjisLiteral("リストア失敗"));
}

bool TBackupFile::Verify(const std::string& archivePath) {
    rootDirectory_.clear();
    rootNative_.clear();
    return ReadArchive(archivePath, nullptr, SjisLiteral("検証失敗"));
}

bool TBackupFile::ReadArchive(const std::string& archivePath, TTargetTree* target, const std::string& failureCaption) {
    auto native = NativePath(archivePath);
    if (!native) return false;
    std::error_code error;
    archivePath_ = fs::absolute(*native, error);
    if (error) return false;
    TArchiveReader reader;
    if (!reader.Open(archivePath_)) return false;
    reader_ = &reader;
    feedback_.ShowGaugePanel(true);
    bool ok = ExtractAll(target, failureCaption);
    feedback_.ShowGaugePanel(false);
    reader_ = nullptr;
    if (PollCancel()) return false;
    return ok;
}

bool TBackupFile::ExtractAll(TTargetTree* target, const std::string& failureCaption) {
    std::vector<std::string> damagedStreams;
    for (;;) {
        TArchiveRecord record;
        ReadStatus status = reader_->Next(record);
        if (status == ReadStatus::End) break;
        if (status == ReadStatus::Damaged) {
            feedback_.ShowFailure(failureCaption, reader_->Damage());
            return false;
        }
        auto parts = SplitArchiveName(record.Name);
        if (!parts) {
            feedback_.ShowFailure(
                failureCaption,
                Quoted(record.Name) +
                    SjisLiteral("\n  ↑このファイル名は復元先の外を指すか不正なため、処理を中止しました。"));
            return false;
        }
        std::string relative;
        for (const std::string& part : parts->Sjis) relative += (relative.empty() ? "" : "/") + part;
        bool separated = rootDirectory_.empty() || rootDirectory_.back() == '/';
        SetProcessFile(rootDirectory_ + (separated ? "" : "/") + relative);
        TFileHandle output;
        if (target) {
            output = target->CreateFile(parts->Native);
            if (!output.IsOpen()) {
                feedback_.ShowFailure(
                    failureCaption,
                    "\"" + processFile_ +
                        SjisLiteral("\"\n  ↑このファイルの作成に失敗しました。\n\n復元先のファイルが読み取り専用で"
                                    "あるか、ディレクトリが存在しないものと思われます。"));
                return false;
            }
        }
        int64_t written = 0;
        ContentResult result = ReadContent(record, target ? &output : nullptr, written);
        if (target) {
            // Whatever the content gave, the file gets its recorded length and times.
            bool finished = written == record.Size || output.SetLength(record.Size);
            output.SetTimes(record.Times);
            finished = output.Close() && finished;
            if (!finished && result == ContentResult::Ok) result = ContentResult::WriteFailed;
        }
        switch (result) {
            case ContentResult::Ok:
                break;
            case ContentResult::CorruptStream:
                damagedStreams.push_back(record.Name);
                break;
            case ContentResult::Cancelled:
                return false;
            case ContentResult::Damaged:
                feedback_.ShowFailure(failureCaption, reader_->Damage());
                return false;
            case ContentResult::WriteFailed:
                feedback_.ShowFailure(failureCaption, Quoted(processFile_) +
                                                          SjisLiteral("\n  ↑このファイルへの書き込みに失敗しました。"));
                return false;
        }
    }
    if (!damagedStreams.empty()) {
        std::string text = SjisLiteral("圧縮データが壊れているため、次のファイルを正しく展開できませんでした：");
        for (std::size_t i = 0; i < std::min(damagedStreams.size(), kListedNames); ++i)
            text += "\n  " + damagedStreams[i];
        if (damagedStreams.size() > kListedNames)
            text += SjisLiteral("\n  ほか ") + std::to_string(damagedStreams.size() - kListedNames) + SjisLiteral(" 個");
        feedback_.ShowFailure(failureCaption, text);
        return false;
    }
    return true;
}

TBackupFile::ContentResult TBackupFile::ReadContent(const TArchiveRecord& record, TFileHandle* output,
                                                    int64_t& written) {
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return ContentResult::Cancelled;
    // The data length, not what a decoder consumed, decides where the next
    // record starts.
    ContentResult result = record.Method == 0 ? ReadStoredContent(record, output, written)
                                              : ReadCompressedContent(record, output, written);
    bool goesOn = result == ContentResult::Ok || result == ContentResult::CorruptStream;
    if (goesOn && !reader_->SkipData()) result = ContentResult::Damaged;
    if (result != ContentResult::Ok) return result;
    feedback_.SetGaugeProgress(100);
    return PollCancel() ? ContentResult::Cancelled : ContentResult::Ok;
}

TBackupFile::ContentResult TBackupFile::ReadStoredContent(const TArchiveRecord& record, TFileHandle* output,
                                                          int64_t& written) {
    feedback_.SetGaugeColor(GaugeColor::Red);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return ContentResult::Cancelled;
    for (;;) {
        std::span<const char> block;
        if (!reader_->NextDataBlock(block)) return ContentResult::Damaged;
        if (block.empty()) break;
        if (output && !output->WriteAll(block.data(), block.size())) return ContentResult::WriteFailed;
        written += static_cast<int64_t>(block.size());
        if (ProgressCancelled(written, record.DataLength)) return ContentResult::Cancelled;
    }
    feedback_.SetGaugeProgress(100);
    return PollCancel() ? ContentResult::Cancelled : ContentResult::Ok;
}
