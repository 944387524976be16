// Shared pieces of the tests of the archive and the runs above it: a scratch
// directory per test, archives read back record by record, and a fake of the
// run feedback that records what a run showed and lets a test cancel, answer
// questions or act at a chosen moment.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ScratchDir.h"
#include "archive/ArchiveStream.h"
#include "archive/ChecksumTrailer.h"
#include "archive/RunFeedback.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

class TFakeRunFeedback : public TRunFeedback {
public:
    void SetReport(const std::string& text) override { Report = text; }
    void AppendReport(const std::string& text) override { Report += text; }
    void ShowGaugePanel(bool visible) override { PanelVisible = visible; }
    void SetGaugeProgress(int percent) override {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        Progress = percent;
    }
    void SetGaugeColor(GaugeColor color) override {
        Colors.push_back(color);
        if (OnColor) OnColor(color);
    }
    bool PumpAndCheckCancel() override {
        ++Polls;
        if (CancelAtPoll > 0 && Polls >= CancelAtPoll) Cancelled = true;
        return Cancelled;
    }
    std::string ApplicationTitle() const override { return "SORVANE 5.0"; }
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        Questions.emplace_back(caption, text);
        return Answer ? Answer() : false;
    }
    void ShowFailure(const std::string& caption, const std::string& text) override {
        Failures.emplace_back(caption, text);
    }

    std::string Report;
    bool PanelVisible = false;
    int Progress = -1;
    std::vector<GaugeColor> Colors;
    int Polls = 0;
    int CancelAtPoll = 0;  // from this poll on the run is cancelled; 0 never
    bool Cancelled = false;
    std::function<void(GaugeColor)> OnColor;
    std::function<bool()> Answer;
    std::vector<std::pair<std::string, std::string>> Questions;
    std::vector<std::pair<std::string, std::string>> Failures;
};

// A fresh directory below the system's temporary directory, removed afterwards.
class TArchiveTest : public ::testing::Test {
protected:
    const fs::path& Root() const { return scratch_.Path(); }

    // A Shift-JIS text for a native path.
    static std::string Sjis(const fs::path& path) { return Utf8ToSjis(path.native()).value(); }

private:
    TScratchDir scratch_;
};

// The records of an archive's bytes, without its end byte and the checksum
// trailer after it, so that records can be put together anew.
inline std::string RecordsOf(const std::string& archive) {
    TMemorySource source(archive);
    const TTrailer trailer = ReadTrailer(source);
    const std::size_t end =
        trailer.Status == TrailerStatus::Valid ? static_cast<std::size_t>(trailer.Start) : archive.size();
    return archive.substr(0, end - 1);
}

// Bytes no packed stream makes smaller, the same for the same seed.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Every record of an archive, in order; the test fails on damage.
inline std::vector<TArchiveRecord> Records(const fs::path& archive, std::vector<std::string>* data = nullptr) {
    TArchiveReader reader;
    EXPECT_TRUE(reader.Open(archive));
    std::vector<TArchiveRecord> records;
    for (;;) {
        TArchiveRecord record;
        ReadStatus status = reader.Next(record);
        EXPECT_NE(status, ReadStatus::Damaged) << Utf8(reader.Damage());
        if (status != ReadStatus::Record) break;
        std::string bytes;
        std::span<const char> block;
        while (reader.NextDataBlock(block) && !block.empty()) bytes.append(block.data(), block.size());
        if (data) data->push_back(bytes);
        records.push_back(record);
    }
    return records;
}

inline std::vector<std::string> RecordNames(const fs::path& archive) {
    std::vector<std::string> names;
    for (const TArchiveRecord& record : Records(archive)) names.push_back(record.Name);
    return names;
}

// Bytes of one stored record, for archives written by hand.
inline std::string StoredRecord(const std::string& name, const std::string& data, uint64_t time = 0) {
    auto little = [](uint64_t value, int width) {
        std::string bytes;
        for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    return "\x01" + name + std::string(1, '\0') + little(data.size(), 4) + little(time, 8) + little(time, 8) +
           little(time, 8) + std::string(1, '\0') + little(data.size(), 4) + data;
}
