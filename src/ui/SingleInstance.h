// One program at a time per settings file. Two windows on one file would each
// save their own settings at exit and lose the other's, so the first process
// holds a lock named after the file and listens on a local socket of the same
// name; a later one finds the lock taken and asks the first, through the
// socket, to bring its window forward. Lock and socket live in the user's
// runtime directory; a lock left by a process that died is taken over.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

class TSingleInstance {
public:
    enum class TAcquired { Sole, HeldByAnother, Unguarded };

    explicit TSingleInstance(const std::filesystem::path& settingsFile);
    ~TSingleInstance();

    // Sole: this process now holds the settings file and listens for later
    // starts (OnActivate). HeldByAnother: a running process holds it.
    // Unguarded: the lock could not be made (the reason in Problem()); the
    // caller may run without the guard.
    TAcquired Acquire();
    // Asks the holder to bring its window forward; false when it did not answer.
    bool ActivateRunning();
    const std::string& Problem() const { return problem_; }
    // The path of the lock and the socket without their endings
    // (".lock", ".socket").
    const std::string& GuardName() const { return name_; }

    // Runs in the holder when a later start asked for its window.
    std::function<void()> OnActivate;

private:
    void Listen();

    std::string name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::string problem_;
};
