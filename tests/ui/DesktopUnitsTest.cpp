// The desktop units under the main window: the window timer on QTimer, the
// one-program guard, and desktop notifications on a bus of the test's own.
#include "ui/DesktopNotifications.h"
#include "ui/SingleInstance.h"
#include "ui/WindowTimer.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

// 35791 * 60000 = 2147460000 is the last whole minute within an int's 2147483647; one minute more
// must stop at the maximum. Zero and negative counts give 0, an interval at which the window timer
// does not tick. The int64_t extremes must clamp as well, although their plain product would
// overflow even 64 bits.
TEST(MinutesToIntervalTest, ComputesIn64BitsAndClamps) {
    EXPECT_EQ(MinutesToInterval(30, 60000), 1800000);
    EXPECT_EQ(MinutesToInterval(1440, 60000), 86400000);
    EXPECT_EQ(MinutesToInterval(35791, 60000), 2147460000);
    EXPECT_EQ(MinutesToInterval(35792, 60000), std::numeric_limits<int>::max()) << "2147520000 does not fit";
    EXPECT_EQ(MinutesToInterval(std::numeric_limits<int64_t>::max(), 60000), std::numeric_limits<int>::max());
    EXPECT_EQ(MinutesToInterval(0, 60000), 0);
    EXPECT_EQ(MinutesToInterval(-5, 60000), 0);
    EXPECT_EQ(MinutesToInterval(std::numeric_limits<int64_t>::min(), 60000), 0);
    EXPECT_EQ(MinutesToInterval(3, 10), 30);
}

TEST(WindowTimerTest, IntervalZeroOrLessGivesNoTicks) {
    TQtWindowTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    for (int interval : {0, -1}) {
        timer.SetInterval(interval);
        timer.SetEnabled(true);
        QTest::qWait(30);
        EXPECT_EQ(ticks, 0) << interval;
        // Being switched on and having a usable interval are separate: the timer still reports
        // itself enabled while nothing ticks.
        EXPECT_TRUE(timer.Enabled());
        timer.SetEnabled(false);
    }
    // Switched on while the interval is still -1 from the loop, so it is SetInterval(5) alone that
    // must set the ticks going.
    timer.SetEnabled(true);
    timer.SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000)) << "a positive interval ticks";
    timer.SetEnabled(false);
    // Ticks arrive through the event loop, which runs only inside the waits, so the count cannot
    // change between switching off and this copy.
    const int afterOff = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, afterOff);
}

TEST(WindowTimerTest, NewIntervalOnARunningTimerStartsTheCountdownAnew) {
    TQtWindowTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(150);
    timer.SetEnabled(true);
    QTest::qWait(100);
    // The old countdown would end at 150 ms and the new one ends at about 100 + 151 = 251 ms, so
    // the check at about 200 ms tells a restarted countdown from one that ran on.
    timer.SetInterval(151);
    QTest::qWait(100);
    EXPECT_EQ(ticks, 0) << "the first countdown was abandoned at 100 ms";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 2000));
    EXPECT_EQ(timer.Interval(), 151);
}

// Lock and socket go to the runtime directory: one of the test's own.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv, which may invalidate the pointer getenv returned. An unset
        // variable leaves saved_ empty, so TearDown removes it again instead of setting it to an
        // empty text.
        if (runtime) saved_ = runtime;
        setenv("XDG_RUNTIME_DIR", runtimeDir_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    TScratchDir scratch;

private:
    // Apart from scratch, so that locks and sockets do not mix with the settings files; as a
    // member it outlives TearDown.
    TScratchDir runtimeDir_;
    std::optional<std::string> saved_;
};

TEST_F(SingleInstanceTest, OneHolderPerSettingsFileAndLaterStartsReachIt) {
    const auto file = scratch.Path() / "sorvane.cfg";
    auto first = std::make_unique<TSingleInstance>(file);
    int activations = 0;
    first->OnActivate = [&] { ++activations; };
    ASSERT_EQ(first->Acquire(), TSingleInstance::TAcquired::Sole) << first->Problem();

    // The extra "." makes a different path text for the same file. The test never creates that
    // file, so the two spellings must be matched without relying on its content.
    TSingleInstance second(scratch.Path() / "." / "sorvane.cfg");
    EXPECT_EQ(second.Acquire(), TSingleInstance::TAcquired::HeldByAnother) << "another spelling of the same file";
    EXPECT_TRUE(second.ActivateRunning());
    // Both guards live in this process, so the request is delivered only while the event loop
    // runs, which qWaitFor sees to.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 2000));

    TSingleInstance other(scratch.Path() / "other.cfg");
    EXPECT_EQ(other.Acquire(), TSingleInstance::TAcquired::Sole) << "another file has its own guard";

    // The second guard still exists here but never held the file, so only the first one's end may
    // free it.
    first.reset();
    TSingleInstance third(file);
    EXPECT_EQ(third.Acquire(), TSingleInstance::TAcquired::Sole) << "free again once the holder is gone";
}

TEST_F(SingleInstanceTest, TheGuardOfAProcessThatDiedIsTakenOver) {
    const auto file = scratch.Path() / "sorvane.cfg";
    QProcess gone;
    gone.start("sleep", {"30"});
    ASSERT_TRUE(gone.waitForStarted(5000));
    const qint64 deadPid = gone.processId();
    gone.kill();
    // Waiting also reaps the child; until then the killed process would remain as a zombie and its
    // pid would still look alive.
    ASSERT_TRUE(gone.waitForFinished(5000));

    TSingleInstance holder(file);
    const std::string name = holder.GuardName();
    // Leaves a lock as a dead holder would: pid, program name and host name, a line each. The host
    // must be this machine, because a pid can only be checked where it was given out.
    WriteFile(name + ".lock",
              std::to_string(deadPid) + "\nsorvane\n" + QSysInfo::machineHostName().toStdString() + "\n");
    // A plain file now occupies the socket's path, so the new holder can listen there only after
    // replacing it.
    WriteFile(name + ".socket", "left behind");
    ASSERT_EQ(holder.Acquire(), TSingleInstance::TAcquired::Sole) << holder.Problem();
    EXPECT_TRUE(holder.Problem().empty()) << holder.Problem();
    bool activated = false;
    holder.OnActivate = [&] { activated = true; };
    EXPECT_TRUE(TSingleInstance(file).ActivateRunning()) << "the leftover socket file was replaced";
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated; }, 2000));
}

// A stand-in notification service on the test's own bus that records the
// arguments of every call it receives.
class TNotificationService : public QDBusVirtualObject {
public:
    QList<QVariant> Received;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Notify") return false;
        // Each call overwrites the one before, so Received holds the arguments of the latest
        // Notify.
        Received = message.arguments();
        // The reply to Notify is the notification's id, an unsigned 32-bit number, hence 1u and
        // not 1.
        connection.send(message.createReply(QVariant::fromValue(1u)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

TEST(DesktopNotificationsTest, NotifyReachesTheServiceWithTheStandardSignature) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    QProcess daemon;
    // --nofork keeps the daemon as this QProcess's own child, so terminate() reaches it;
    // --print-address writes the bus address to standard output, where the first line is read
    // back.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();

    // Declared outside the block because the bus connection only points to it and its recorded
    // arguments are checked after the connections are gone.
    TNotificationService service;
    {
        // The block ends the connection objects before disconnectFromBus gives up their names,
        // since QtDBus closes a connection only once nothing refers to it any more.
        QDBusConnection server = QDBusConnection::connectToBus(address, "notification-service");
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/Notifications", &service));
        TDBusNotifications notifications(QDBusConnection::connectToBus(address, "notification-client"));
        EXPECT_TRUE(notifications.Notify(Sjis("失敗"), Sjis("履歴: a<b&c\n理由")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !service.Received.isEmpty(); }, 5000));
    }
    QDBusConnection::disconnectFromBus("notification-client");
    QDBusConnection::disconnectFromBus("notification-service");
    daemon.terminate();
    daemon.waitForFinished(5000);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    ASSERT_EQ(service.Received.size(), 8);
    EXPECT_EQ(service.Received[0].toString(), "SORVANE");
    // The type matters beside the value: D-Bus tells uint32 from int32 in a call's signature, so a
    // plain int here would not match what the service declares.
    EXPECT_EQ(service.Received[1].metaType(), QMetaType::fromType<uint>());
    EXPECT_EQ(service.Received[3].toString(), QString::fromUtf8("失敗"));
    // Notification bodies may carry markup, so < and & must arrive escaped, while the line break
    // stays as it is.
    EXPECT_EQ(service.Received[4].toString(), QString::fromUtf8("履歴: a&lt;b&amp;c\n理由")) << "markup-safe";
    EXPECT_EQ(service.Received[7].metaType(), QMetaType::fromType<int>());
}

TEST(DesktopNotificationsTest, WithoutABusNothingIsSentAndNothingFails) {
    // No socket exists at this path, so the connection object is made but not connected, and
    // Notify must answer false.
    TDBusNotifications notifications(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"));
    EXPECT_FALSE(notifications.Notify(Sjis("失敗"), Sjis("理由")));
    QDBusConnection::disconnectFromBus("no-bus");
}

}  // namespace
