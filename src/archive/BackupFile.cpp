#include "archive/BackupFile.h"

#include <algorithm>
#include <thread>

#include "archive/ArchiveNames.h"
#include "archive/FileContentReader.h"
#include "archive/FileStream.h"
#include "archive/PackingPipeline.h"
#include "archive/PreviousArchive.h"
#include "codec/LZSHCompressor.h"
#include "platform/PendingFile.h"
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

std::string NotConvertible(const std::string& path) {
    return Quoted(path) + SjisLiteral(" このパスはファイル名に変換できません。");
}

// A failure text that names a file on the first line and points up at it.
std::string PointedAt(const std::string& name, const std::string& sentence) {
    return Quoted(name) + SjisLiteral("\n  ↑") + sentence;
}

// A failure box's text on one line: each line without its indent and arrow,
// joined by blanks. A line feed is never the second byte of a character.
std::string OneLine(const std::string& text) {
    static const std::string arrow = SjisLiteral("↑");
    std::string line;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t stop = std::min(text.find('\n', start), text.size());
        std::string_view part(text.data() + start, stop - start);
        part.remove_prefix(std::min(part.find_first_not_of(' '), part.size()));
        if (part.starts_with(arrow)) part.remove_prefix(arrow.size());
        if (!part.empty()) line += (line.empty() ? "" : " ") + std::string(part);
        start = stop + 1;
    }
    return line;
}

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

std::unique_ptr<TByteSink> TBackupFile::MakeArchiveSink(TFileHandle& archive) {
    return std::make_unique<TFileSink>(archive);
}

void TBackupFile::SetProcessFile(std::string path) {
    processFile_ = std::move(path);
    if (OnProcessFileChange) OnProcessFileChange(*this);
}

bool TBackupFile::Backup(const std::string& archivePath, const std::string& sourceDirectory,
                         const std::string& includeMasks, const std::string& excludeMasks, int compressType) {
    failureReason_.clear();
    if (compressType < 0 || compressType > kHighestMethod)
        return NoteFailure(SjisLiteral("圧縮の種類 ") + std::to_string(compressType) +
                           SjisLiteral(" は指定できません。"));
    auto archiveNative = NativePath(archivePath);
    if (!archiveNative) return NoteFailure(NotConvertible(archivePath));
    auto rootNative = NativePath(sourceDirectory);
    if (!rootNative) return NoteFailure(NotConvertible(sourceDirectory));
    std::error_code error;
    archivePath_ = fs::absolute(*archiveNative, error);
    TPendingFile archive;
    if (error || !archive.Create(archivePath_))
        return NoteFailure(Quoted(archivePath) + SjisLiteral(" アーカイブを作成できませんでした。"));
    archiveText_ = SjisPath(archivePath_).value_or(archivePath);
    rootDirectory_ = sourceDirectory;
    rootNative_ = *rootNative;
    includeMasks_ = includeMasks;
    excludeMasks_ = excludeMasks;
    compressType_ = compressType;

    std::unique_ptr<TByteSink> sink = MakeArchiveSink(archive.Handle());
    TArchiveWriter writer(*sink);
    writer_ = &writer;
    feedback_.SetReport(sourceDirectory + SjisLiteral("\r\n  ディレクトリのバックアップを開始しました。\r\n\r\n") +
                        archiveText_ + SjisLiteral("\r\n  ファイルへ、バックアップします。\r\n\r\n"));
    fileCount_ = 0;
    feedback_.ShowGaugePanel(true);
    walkChain_.clear();
    if (auto id = DirectoryIdOf(rootNative_)) walkChain_.push_back(*id);
    excludedFolders_ = 0;
    StartPacking();
    bool ok = FinishPacking(WalkDirectory("", rootNative_));
    if (excludedFolders_ > 0)
        feedback_.AppendReport(SjisLiteral("\r\n  除外したフォルダ： ") + std::to_string(excludedFolders_) +
                               SjisLiteral("個"));
    writer.PutEnd();
    feedback_.ShowGaugePanel(false);
    writer_ = nullptr;
    if (PollCancel()) return Cancelled();
    if (ok && !(writer.Flush() && archive.Commit()))
        ok = FailFile(archiveText_, SjisLiteral("アーカイブを書き込めませんでした。"));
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
    for (const TDirectoryEntry* entry : subdirectories) {
        const std::string relative = JoinNative(prefix, entry->Name);
        // An excluded folder is never entered: nothing below it is listed or reported.
        if (MatchFolderMaskList(MaskName(entry->Name), excludeMasks_)) {
            ReportSkipped(relative, SjisLiteral("[除外するフォルダのため、たどりません]"));
            ++excludedFolders_;
            continue;
        }
        if (!WalkSubdirectory(relative, directory / entry->Name)) return false;
    }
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
    const int64_t recordBytes = kRecordOverhead + static_cast<int64_t>(archiveName.size()) + *size;
    // The queued records' exact length is known only once they are packed.
    if (writer_->Position() + queuedBound_ + recordBytes + 1 > kFormatLimit && !WriteQueued(true)) return false;
    if (writer_->Position() + recordBytes + 1 > kFormatLimit)
        return FailFile(processFile_, SjisLiteral("アーカイブが 2GB を超えるため、このファイルを記録できません。"));

    auto recorded = static_cast<int32_t>(*size);
    if (pipeline_ && recorded <= TPackingPipeline::kQueuedFileBytes) {
        if (!QueueFile(archiveName, recorded, times, source)) return false;
        queuedBound_ += recordBytes;
        return WriteQueued(false);
    }
    if (!WriteQueued(true)) return false;
    writer_->PutRecordHead(archiveName, recorded, times);
    feedback_.AppendReport("\r\n" + archiveName + " ");
    TFileContentReader content(source, recorded, OnFileData);
    if (!WriteContent(archiveName, content, recorded)) return false;
    source.Close();
    return FinishRecord();
}

bool TBackupFile::FinishRecord() {
    feedback_.SetGaugeProgress(100);
    if (PollCancel()) return false;
    if (writer_->Failed()) return FailFile(archiveText_, SjisLiteral("アーカイブを書き込めませんでした。"));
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
        static const std::string notOpened = SjisLiteral(" を開けませんでした。");
        std::string question = Quoted(processFile_) + notOpened + SjisLiteral("\n再試行しますか？");
        if (!feedback_.AskYesNo(feedback_.ApplicationTitle(), question)) {
            NoteFailure(Quoted(processFile_) + notOpened);
            return TFileHandle();
        }
    }
}

bool TBackupFile::WriteContent(const std::string& archiveName, TFileContentReader& content, int32_t size) {
    if (compressType_ != 0) {
        switch (WriteCompressedContent(archiveName, content, size)) {
            case CompressOutcome::Written:
                return true;
            case CompressOutcome::Stopped:
                return false;
            case CompressOutcome::StoreInstead:
                break;
        }
        if (!content.Rewind())
            return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
    }
    if (!WriteStoredContent(content, size)) return false;
    ReportSizeChange(content.SizeChanged());
    return true;
}

bool TBackupFile::WriteStoredContent(LZSHReader& content, int32_t size) {
    feedback_.SetGaugeColor(GaugeColor::Blue);
    feedback_.SetGaugeProgress(0);
    if (PollCancel()) return false;
    writer_->PutContentHead(kStoredMethod, size);
    int64_t done = 0;
    while (done < size) {
        std::span<char> room = writer_->Reserve(static_cast<std::size_t>(size - done));
        std::ptrdiff_t got = content.Read(reinterpret_cast<uint8_t*>(room.data()), room.size());
        if (got < 0) return FailFile(processFile_, SjisLiteral("ファイルの読み取り中にエラーが発生しました。"));
        writer_->Commit(static_cast<std::size_t>(got));
        done += got;
        if (ProgressCancelled(done, size)) return false;
    }
    feedback_.SetGaugeProgress(100);
    if (PollCancel()) return false;
    ReportStored(size);
    return true;
}

void TBackupFile::ReportStored(int32_t size) {
    static const std::string stored = SjisLiteral(")  [無圧縮]");
    feedback_.AppendReport("\t(" + FormatThousands(size, 3) + stored);
}

void TBackupFile::ReportSizeChange(bool changed) {
    if (changed) feedback_.AppendReport(SjisLiteral("  ※保存中にサイズが変わったため、開いた時のサイズで保存しました"));
}

bool TBackupFile::ProgressCancelled(int64_t done, int64_t total) {
    if (!ProgressDue()) return false;
    feedback_.SetGaugeProgress(Percent(done, total));
    return PollCancel();
}

bool TBackupFile::FailFile(const std::string& name, const std::string& reason) {
    // The files before this one are written first, as they would have been
    // without the queue; one of them may end the run instead.
    if (!WriteQueued(true)) return false;
    feedback_.AppendReport("\r\n" + Quoted(name) + " " + reason);
    return Fail(feedback_.ApplicationTitle(), Quoted(name) + "\n" + reason);
}

bool TBackupFile::Fail(const std::string& caption, const std::string& text) {
    feedback_.ShowFailure(caption, text);
    return NoteFailure(OneLine(text));
}

bool TBackupFile::NoteFailure(const std::string& reason) {
    failureReason_ = reason;
    return false;
}

bool TBackupFile::Cancelled() {
    failureReason_.clear();
    return false;
}

void TBackupFile::ReportSkipped(const std::string& relative, const std::string& reason) {
    std::string line = "\r\n" + ReportName(relative) + " " + reason;
    if (pipeline_ && !pipeline_->Empty())
        pipeline_->SubmitNote(std::move(line));
    else
        feedback_.AppendReport(line);
}

bool TBackupFile::Restore(const std::string& archivePath, const std::string& targetDirectory) {
    auto archive = OpenArchive(archivePath);
    return archive && Restore(*archive, targetDirectory);
}

bool TBackupFile::Restore(TByteSource& archive, const std::string& targetDirectory) {
    failureReason_.clear();
    auto target = NativePath(targetDirectory);
    if (!target) return NoteFailure(NotConvertible(targetDirectory));
    rootDirectory_ = targetDirectory;
    rootNative_ = *target;
    TTargetTree tree(*target);
    return ReadArchive(archive, &tree, SjisLiteral("リストア失敗"));
}

bool TBackupFile::Verify(const std::string& archivePath) {
    auto archive = OpenArchive(archivePath);
    return archive && Verify(*archive);
}

bool TBackupFile::Verify(TByteSource& archive) {
    failureReason_.clear();
    rootDirectory_.clear();
    rootNative_.clear();
    return ReadArchive(archive, nullptr, SjisLiteral("検証失敗"));
}

std::unique_ptr<TByteSource> TBackupFile::OpenArchive(const std::string& archivePath) {
    auto native = NativePath(archivePath);
    if (!native) {
        NoteFailure(NotConvertible(archivePath));
        return nullptr;
    }
    std::error_code error;
    archivePath_ = fs::absolute(*native, error);
    auto archive = error ? nullptr : OpenArchiveFile(archivePath_);
    if (!archive) NoteFailure(Quoted(archivePath) + SjisLiteral(" アーカイブを開けませんでした。"));
    return archive;
}

bool TBackupFile::ReadArchive(TByteSource& archive, TTargetTree* target, const std::string& failureCaption) {
    TArchiveReader reader;
    if (!reader.Open(archive)) return NoteFailure(SjisLiteral("アーカイブを読み取れませんでした。"));
    reader_ = &reader;
    feedback_.ShowGaugePanel(true);
    bool ok = ExtractAll(target, failureCaption);
    feedback_.ShowGaugePanel(false);
    reader_ = nullptr;
    if (PollCancel()) return Cancelled();
    return ok;
}

bool TBackupFile::ExtractAll(TTargetTree* target, const std::string& failureCaption) {
    std::vector<std::string> damagedStreams;
    for (;;) {
        TArchiveRecord record;
        ReadStatus status = reader_->Next(record);
        if (status == ReadStatus::End) break;
        if (status == ReadStatus::Damaged) return Fail(failureCaption, reader_->Damage());
        auto parts = SplitArchiveName(record.Name);
        if (!parts)
            return Fail(failureCaption,
                        PointedAt(record.Name,
                                  SjisLiteral("このファイル名は復元先の外を指すか不正なため、処理を中止しました。")));
        if (!RestoreMasks.empty() && !MatchMaskList(parts->Sjis.back(), RestoreMasks)) {
            if (!reader_->SkipData()) return Fail(failureCaption, reader_->Damage());
            continue;
        }
        std::string relative;
        for (const std::string& part : parts->Sjis) relative += (relative.empty() ? "" : "/") + part;
        bool separated = rootDirectory_.empty() || rootDirectory_.back() == '/';
        SetProcessFile(rootDirectory_ + (separated ? "" : "/") + relative);
        TFileHandle output;
        if (target) {
            output = target->CreateFile(parts->Native);
            if (!output.IsOpen())
                return Fail(failureCaption,
                            PointedAt(processFile_, SjisLiteral("このファイルの作成に失敗しました。")) +
                                SjisLiteral("\n\n復元先のファイルが読み取り専用であるか、ディレクトリが存在しないもの"
                                            "と思われます。"));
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
                return Fail(failureCaption, reader_->Damage());
            case ContentResult::WriteFailed:
                return Fail(failureCaption,
                            PointedAt(processFile_, SjisLiteral("このファイルへの書き込みに失敗しました。")));
        }
    }
    if (!damagedStreams.empty()) {
        std::string text = SjisLiteral("圧縮データが壊れているため、次のファイルを正しく展開できませんでした：");
        for (std::size_t i = 0; i < std::min(damagedStreams.size(), kListedNames); ++i)
            text += "\n  " + damagedStreams[i];
        if (damagedStreams.size() > kListedNames)
            text +=
                SjisLiteral("\n  ほか ") + std::to_string(damagedStreams.size() - kListedNames) + SjisLiteral(" 個");
        return Fail(failureCaption, text);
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
