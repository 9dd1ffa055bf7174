#pragma once

#include "app/lib/utils/WholeFileWriter.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

// Disks that fill up during a write, for the code that writes files whole.
namespace support {

// How a disk that fills up after `room` bytes takes a longer write.
enum class FullDiskKind {
    // The write says how much it took: fewer bytes than asked.
    ShortWrite,
    // The write says it took everything, though only `room` bytes reached the
    // file, as a flush that fails inside QSaveFile::commit() can leave it.
    SilentShortWrite,
    // Nothing at all goes in.
    FailedWrite,
};

inline const char* toString(FullDiskKind kind) {
    switch (kind) {
    case FullDiskKind::ShortWrite:
        return "ShortWrite";
    case FullDiskKind::SilentShortWrite:
        return "SilentShortWrite";
    case FullDiskKind::FailedWrite:
        return "FailedWrite";
    }
    return "?";
}

// While it lives, every whole-file write goes to a disk with `room` bytes left.
class FullDisk {
public:
    explicit FullDisk(FullDiskKind kind, qint64 room = 4096) {
        app::WholeFileWriter::setSink([kind, room](QFileDevice& file, QByteArrayView bytes) -> qint64 {
            if (kind == FullDiskKind::FailedWrite) return -1;
            const qint64 taken = file.write(bytes.data(), std::min<qint64>(room, bytes.size()));
            return kind == FullDiskKind::SilentShortWrite ? bytes.size() : taken;
        });
    }
    ~FullDisk() { app::WholeFileWriter::setSink({}); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

// A real file system of 16 KiB, mounted on a temporary folder while it lives;
// only where the test may mount one (root on Linux). Otherwise isMounted() is
// false and why() says why.
class SmallFileSystem {
public:
    SmallFileSystem() {
#ifdef Q_OS_LINUX
        if (!_folder.isValid()) {
            _why = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray path = QFile::encodeName(_folder.path());
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0) {
            _why = QStringLiteral("cannot mount a small tmpfs here (needs root): ") +
                   QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        _mounted = true;
#else
        _why = QStringLiteral("small file systems are made on Linux only");
#endif
    }
    ~SmallFileSystem() {
#ifdef Q_OS_LINUX
        if (_mounted) ::umount2(QFile::encodeName(_folder.path()).constData(), MNT_DETACH);
#endif
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const {
        return _mounted;
    }
    const QString& why() const {
        return _why;
    }
    QString path() const {
        return _folder.path();
    }

private:
    QTemporaryDir _folder;
    bool _mounted = false;
    QString _why;
};

} // namespace support
