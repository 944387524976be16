/*
 * Hands event processing to Qt and the error box to the service object, which is held by reference
 * and so must outlive this one.
 */
#include "ui/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>

TApplication::TApplication(TAppServices& services) : services_(services) {
    QGuiApplication::setDesktopFileName("example.sorvane.sorvane");
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::ShowException(const std::exception& error) {
    MessageBox(nullptr, error.what(), title_, MB_OK | MB_ICONERROR);
}
