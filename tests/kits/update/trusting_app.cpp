// The program as people run it, built for the update end-to-end test with one addition: before the
// entry runs, it trusts the throwaway signing key and the fake server's certificate that the test
// wrote into the test home ("~/.update-trust/key.b64" and "server.pem"), through the kit's in-process
// hooks. The program itself never reads trust from a file or the environment.
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateSigning.h"
#include "menubar/shell/Entry.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>

namespace {

QByteArray trustFile(const char *name)
{
    QFile file(QDir::homePath() + QStringLiteral("/.update-trust/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto key = tessel::RKUpdate::strictBase64(QString::fromLatin1(trustFile("key.b64")), 32))
        tessel::RKUpdate::setTrustedKeyForTests(*key);
    tessel::RKUpdate::setTrustedCertificatesForTests(QSslCertificate::fromData(trustFile("server.pem")));
    return tessel::menubar::Entry::main(argc, argv);
}
