#pragma once

// Pictures of windows for people to look at, never for a test to compare: written only
// when ARDANE_TEST_SCREENSHOTS names a folder, under a folder named after the test program
// ($ARDANE_TEST_SCREENSHOTS/tst_policypage/policy-window.png), never anywhere else.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace support {

// The folder this test program's pictures go to; empty when no picture is wanted.
inline QString screenshotFolder()
{
    const QString root = qEnvironmentVariable("ARDANE_TEST_SCREENSHOTS");
    if (root.isEmpty())
        return {};
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QDir(root).filePath(program);
}

inline bool screenshotsWanted() { return !screenshotFolder().isEmpty(); }

// Saves `widget` as `name`.png (a plain name: no folder, no "..") in the program's folder.
// Returns the file written, empty when no picture is wanted or the name is not plain.
inline QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        return {};
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    QCoreApplication::processEvents();
    return widget->grab().save(path) ? path : QString();
}

}  // namespace support
