#pragma once

#include "model/Error.h"
#include "mouse/ScrollDeviceRecord.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace plim {

// The record file could not be read or written.
class ScrollRecordError : public Error {
public:
    using Error::Error;
};

// The devices reversal changed, kept in a file of the runtime folder while they stay changed, so
// that a run that ended without putting them back (a crash, a kill) is mended by the next start.
// One file per desktop, "<folder>/scroll-devices-<desktop>.json", where the desktop's name keeps
// only letters, digits, ".", "-" and ":" (others become "_"):
//   {"desktop":":0","devices":[{"id":12,"name":"Logitech USB Mouse","property":"Evdev Scrolling Distance",
//     "type":"integer","format":32,"original":[1,1,1],"written":[-1,1,1]}]}
// The folder is made 0700 and the file written atomically, 0600. Any thread; not shared.
class ScrollDeviceRecordFile {
public:
    ScrollDeviceRecordFile(const QString& folder, const QString& desktopName);

    const QString& path() const { return m_path; }
    bool exists() const;

    // Throws ScrollRecordError when the file cannot be read or is not of the form above.
    std::vector<ScrollDeviceRecord> read() const;
    // Replaces the file; with no records the file is removed. Throws ScrollRecordError.
    void write(const std::vector<ScrollDeviceRecord>& records) const;
    // Whether the file is gone now.
    bool remove() const;

    // The bytes of the file for these records. Pure.
    static QByteArray encode(const QString& desktopName, const std::vector<ScrollDeviceRecord>& records);
    // Throws ScrollRecordError.
    static std::vector<ScrollDeviceRecord> decode(const QByteArray& bytes);

private:
    QString m_folder;
    QString m_desktopName;
    QString m_path;
};

} // namespace plim
