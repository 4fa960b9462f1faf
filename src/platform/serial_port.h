#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// Line settings of a port; parity is 'N', 'E' or 'O'.
struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    bool operator==(const LineSettings&) const = default;
};

// A serial port opened by its COM name, exclusively: a second opener fails,
// root and this same process included. Reads never block; every call reports
// success or failure and leaves the caller to decide whether it matters.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes any port this object holds, then opens the device of comName.
    bool open(const QString& comName);
    bool close();
    bool isOpen() const { return fd_ >= 0; }
    QString devicePath() const { return devicePath_; }
    // Why the last open failed, in words for the user ("no such device"), and the device
    // it tried (empty when the name stands for none); both empty after an open that
    // succeeded. A port this program holds already is named by its holder.
    QString openFailure() const { return openFailure_; }
    QString failedDevice() const { return failedDevice_; }

    // Who holds the port while this object has it open, for a second opener in this
    // program that is refused it: "in use by " and the description. Asked for only then,
    // so it follows a holder whose name changes.
    void setHolder(std::function<QString()> describe) { holder_ = std::move(describe); }

    // Raw mode with every kind of flow control off and DTR and RTS lowered.
    bool configure(const LineSettings& settings);
    // What configure last applied since the port was opened (a pseudo-terminal
    // accepts 7E1 but shows 8N1 when asked).
    std::optional<LineSettings> lineSettings() const { return settings_; }

    // The requested state is kept even where the line cannot be driven (a
    // pseudo-terminal has no modem lines); the return value says whether it was.
    bool setRts(bool raised);
    bool setDtr(bool raised);
    bool rtsRaised() const { return rts_; }
    bool dtrRaised() const { return dtr_; }

    // Instrument windows ask for driver queue sizes; Linux sizes a tty's queues
    // itself, so this only tells whether the port is open.
    bool setQueueSizes(int inputBytes, int outputBytes);

    int bytesWaiting() const;   // -1 when closed or when the driver cannot tell
    // Blocks until input waits or ms have gone by; true when input waits.
    bool waitForBytes(int ms) const;
    std::optional<char> readByte();
    QByteArray read(int maxBytes);
    // Bytes read or purged from the input since this object was made.
    qint64 bytesTaken() const { return taken_; }

    // The whole buffer is written or false is returned; a port that takes no byte
    // for a second is given up on rather than waited for.
    bool write(const QByteArray& bytes);
    bool writeEachByte(const QByteArray& bytes);   // one driver write per byte
    // Bytes the driver took from this object since it was made, whatever port it had open.
    qint64 bytesWritten() const { return written_; }

    // Drops the input waiting (read away, so counted as taken) and the output not yet sent.
    bool purge(bool input, bool output);

private:
    bool setModemLine(int line, bool raised);

    int fd_ = -1;
    QString devicePath_;
    QString openFailure_;
    QString failedDevice_;
    std::function<QString()> holder_;
    // The line this object holds, as the program's list of held ports knows it.
    std::optional<std::pair<quint64, quint64>> heldAs_;
    std::optional<LineSettings> settings_;
    bool rts_ = false;
    bool dtr_ = false;
    qint64 written_ = 0;
    qint64 taken_ = 0;
};
