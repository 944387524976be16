// The archive as a file: the writer's sink over a handle its owner keeps (the
// pending archive), the reader's source over a file it opens and owns.
#pragma once

#include <filesystem>
#include <memory>

#include "archive/ByteStream.h"
#include "platform/FileHandle.h"

// The archive is flushed before it takes its name; handing the disk each few
// megabytes as they are written leaves that flush little to wait for.
class TFileSink : public TByteSink {
public:
    explicit TFileSink(TFileHandle& file) : file_(file) {}
    std::error_code Error() const override { return file_.LastError(); }

private:
    static constexpr int64_t kWritebackBytes = 8 << 20;
    bool WriteBytes(const char* data, std::size_t size) override;

    TFileHandle& file_;
    int64_t written_ = 0;
    int64_t handedOn_ = 0;  // bytes whose writeback has been started
};

class TFileSource : public TByteSource {
public:
    TFileSource(TFileHandle file, int64_t size) : file_(std::move(file)), size_(size) {}

    int64_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
    bool Seek(int64_t position) override { return file_.Seek(position); }
    int64_t Size() const override { return size_; }

private:
    TFileHandle file_;
    int64_t size_;
};

// An archive opened for reading; none when the file cannot be opened or its
// length cannot be read.
std::unique_ptr<TByteSource> OpenArchiveFile(const std::filesystem::path& path);
