// A file written in place of another, for the windows' writers that hand a QIODevice to Qt
// (image writers, HTML pages, XML): the bytes go to the libraries' temporary file beside the
// target (kycore/OutputFile.h, one naming that the start-up and folder sweeps recognise) and
// commit() flushes it to the disk and renames it over the target. Until then the target is
// untouched; a cancelled or failed write, or one never committed, removes the temporary file.
// A failed write's errorString() names its cause, a full disk as "the disk is full".
// Before the first write into a folder, temporary files a killed process left there are swept.
// One thread per object.
#pragma once

#include <QIODevice>
#include <QString>

#include <filesystem>

namespace zem {

class ReplacingFile final : public QIODevice {
public:
    explicit ReplacingFile(const QString& target);
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; mode must be write-only. False (errorString() says why) when
    // the folder cannot take one.
    bool open(OpenMode mode) override;
    // Makes the written bytes the target's; false (the target unchanged) when any write failed.
    bool commit();
    // Drops what was written: the temporary file is removed at once.
    void cancelWriting();

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void fail(int errorNumber);
    void discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    int m_cause = 0;   // errno of the first failed write, 0 while all went well
    bool m_failed = false;
};

}  // namespace zem
