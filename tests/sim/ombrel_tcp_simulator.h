#pragma once

#include "sim/ombrel_simulator.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// An Ombrel on the loopback address: a server of the test's thread that answers each
// CR-ended request as the instrument does. Replies may go out one byte per write.
class OmbrelTcpSimulator {
public:
    OmbrelTcpSimulator();

    quint16 port() const { return server_.serverPort(); }
    OmbrelInstrument instrument;
    bool oneByteAtATime = false;

    // Everything heard since the start or the last clear, and the requests cut from it.
    QByteArray heard;
    QList<QByteArray> requests;
    int connections = 0;
    void clear()
    {
        heard.clear();
        requests.clear();
    }
    // Closes the connection from the instrument's side.
    void dropConnection();
    void send(const QByteArray& bytes);

private:
    void reply(QTcpSocket* peer, const QByteArray& bytes);

    QTcpServer server_;
    QPointer<QTcpSocket> peer_;
    QByteArray pending_;
};
