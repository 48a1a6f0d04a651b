// The Debian package as a user gets it: its control fields, its files, and the packaged program
// running one check, driven through the accessibility tree inside a private network namespace.
#include "core/product.h"
#include "fixtures/netns.h"

#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
};

Run run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

QString packageFile() {
    const QStringList debs = QDir(QStringLiteral(WENLO_PACKAGE_DIR)).entryList({"wenlo_*.deb"}, QDir::Files);
    return debs.size() == 1 ? QStringLiteral(WENLO_PACKAGE_DIR) + "/" + debs.front() : QString();
}

// Control fields: "Name: value" lines, continuation lines ignored.
QMap<QString, QString> controlFields(const QString& deb) {
    QMap<QString, QString> fields;
    for (const QString& line : run("dpkg-deb", {"--field", deb}).out.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && !line.startsWith(' '))
            fields[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

const QString kAppId = QStringLiteral("io.github.wenlo.Wenlo");
const QString kClosing = QString(42, '=');
// A check inside the namespace below: the address, its kind, the host line and the report of v0.
// A folder of the test's own below the build folder: the program takes its module only from folders that
// nobody but root may write, which /tmp is not.
const QString kTrustedTemporary = QStringLiteral(WENLO_BUILD_DIR "/tests/packaging/run-XXXXXX");

const QStringList kFullReport = {"caption: [10.20.30.40] Wenlo 1.01",
                                 "label: Probably Grey (LAN)",
                                 ": 10.20.30.40",
                                 "GetInfo  OK",
                                 "Adapter Desc: v0 - veth",
                                 "Adapter Addr:  2-0-0-0-0-1",
                                 "IP Address: 10.20.30.40",
                                 "Gateway: 10.20.30.1",
                                 kClosing,
                                 "exit status 0"};

// Starts program on a private desktop inside a private network namespace holding one veth adapter,
// presses START through the accessibility tree and returns what the window showed and the
// terminal output (shown in the test's output too).
QString checkInNamespace(const QString& program) {
    const std::string command =
        WENLO_PYTHON3 " " WENLO_TESTS_DIR "/fixtures/desktop/check_once.py '" + program.toStdString() + "' 2>&1";
    wenlo::test::NetnsOptions options;
    options.timeoutMs = 240000;
    const wenlo::test::NetnsResult r = wenlo::test::runInNetns(
        {"ip link add v0 address 02:00:00:00:00:01 type veth peer name v1", "ip link set v0 up", "ip link set v1 up",
         "ip addr add 10.20.30.40/24 dev v0", "ip route add default via 10.20.30.1 dev v0"},
        [&command] {
            std::string out;
            if (FILE* p = ::popen(command.c_str(), "r")) {
                char chunk[4096];
                while (std::size_t n = std::fread(chunk, 1, sizeof chunk, p))
                    out.append(chunk, n);
                out += "\nexit status " + std::to_string(::pclose(p));
            }
            return out;
        },
        options);
    const QString output = QString::fromStdString(r.ok ? r.output : r.error);
    qInfo().noquote() << output;
    return output;
}

} // namespace

class PackageTest : public QObject {
    Q_OBJECT

    QString deb_;

private slots:
    void initTestCase() {
        deb_ = packageFile();
        QVERIFY2(!deb_.isEmpty(), "expected one wenlo_*.deb in " WENLO_PACKAGE_DIR " (made by the package build test)");
    }

    void controlFieldsDescribeThePackage() {
        const QMap<QString, QString> f = controlFields(deb_);
        QCOMPARE(f.value("Package"), QString("wenlo"));
        QCOMPARE(f.value("Version"), QString(WENLO_VERSION));
        QCOMPARE(f.value("Architecture"), run("dpkg", {"--print-architecture"}).out.trimmed());
        QCOMPARE(f.value("Section"), QString("net"));
        QCOMPARE(f.value("Homepage"), QString(wenlo::ProductMakerPage));
        QVERIFY(f.value("Maintainer").contains('<'));
        QVERIFY(f.value("Description").startsWith("shows the computer's IPv4 address"));
        // Loaded only when first needed: the opener for the About link and the library of the event sounds.
        QCOMPARE(f.value("Recommends"), QString("xdg-utils, libcanberra0"));
        // Read from the binaries by dpkg-shlibdeps, each with the version its symbols need.
        const QStringList depends = f.value("Depends").split(", ");
        // The window's typeface, Tahoma, comes as Wine's free copy.
        QVERIFY2(depends.contains("fonts-wine"), qPrintable("fonts-wine missing in Depends: " + f.value("Depends")));
        // Qt's platform plugins for the two desktops the program runs on, which Qt loads by name (no binary
        // names them): the packages that hold them on this system, so that an install without the
        // recommended packages still opens its window on X11 and on Wayland.
        const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/";
        for (const char* plugin : {"libqxcb.so", "libqwayland-generic.so"}) {
            const QString holder = run("dpkg-query", {"--search", platforms + plugin}).out.section(':', 0, 0);
            QVERIFY2(!holder.isEmpty(), plugin);
            QVERIFY2(!depends.filter(QRegularExpression("^" + QRegularExpression::escape(holder) + "( |$)")).isEmpty(),
                     qPrintable(holder + " (" + plugin + ") missing in Depends: " + f.value("Depends")));
        }
        for (const char* library : {"libc6 (>= ", "libstdc++6 (>= ", "libqt6core6 (>= ", "libqt6widgets6 (>= "})
            QVERIFY2(!depends.filter(QRegularExpression("^" + QRegularExpression::escape(library))).isEmpty(),
                     qPrintable(QString(library) + " missing in Depends: " + f.value("Depends")));
    }

    void filesLieUnderUsrWithTheirModes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        QTest::newRow("program") << "./usr/bin/wenlo"
                                 << "-rwxr-xr-x";
        QTest::newRow("module") << "./usr/lib/wenlo/libiphlpapi.so"
                                << "-rw-r--r--";
        QTest::newRow("menu entry") << "./usr/share/applications/" + kAppId + ".desktop"
                                    << "-rw-r--r--";
        QTest::newRow("metainfo") << "./usr/share/metainfo/" + kAppId + ".metainfo.xml"
                                  << "-rw-r--r--";
        QTest::newRow("manual page") << "./usr/share/man/man1/wenlo.1.gz"
                                     << "-rw-r--r--";
        QTest::newRow("copyright") << "./usr/share/doc/wenlo/copyright"
                                   << "-rw-r--r--";
        QTest::newRow("changelog") << "./usr/share/doc/wenlo/changelog.gz"
                                   << "-rw-r--r--";
        QTest::newRow("scalable icon") << "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg"
                                       << "-rw-r--r--";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dpx icon", size)
                << QString("./usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId) << "-rw-r--r--";
    }
    void filesLieUnderUsrWithTheirModes() {
        QFETCH(QString, path);
        QFETCH(QString, mode);
        const Run listing = run("dpkg-deb", {"--contents", deb_});
        QCOMPARE(listing.exitCode, 0);
        QString found;
        for (const QString& line : listing.out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList cols = line.simplified().split(' ');
            QVERIFY2(cols.size() >= 6 && cols[1] == "root/root", qPrintable(line));
            QVERIFY2(cols.last().startsWith("./usr/"), qPrintable("outside /usr: " + line));
            if (cols.last() == path)
                found = cols[0];
        }
        QCOMPARE(found, mode);
    }

    // Extracted as dpkg would install it, each PNG has the size its folder names, and the program
    // carries no path of the machine it was built on.
    void extractedFilesAreWhatTheyClaim() {
        QTemporaryDir root;
        QCOMPARE(run("dpkg-deb", {"--extract", deb_, root.path()}).exitCode, 0);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QImageReader png(root.filePath(QString("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId)));
            QCOMPARE(png.format(), QByteArray("png"));
            QCOMPARE(png.size(), QSize(size, size));
        }
        QFile program(root.filePath("usr/bin/wenlo"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        const QByteArray bytes = program.readAll();
        for (const QByteArray& path : {QByteArray(WENLO_BUILD_DIR), QByteArray(WENLO_INSTALL_PREFIX "/")})
            QVERIFY2(!bytes.contains(path), path.constData());
    }

    void packagedProgramRunsACheck() {
        WENLO_QT_NEED_NETNS();
        QTemporaryDir root(kTrustedTemporary);
        QCOMPARE(run("dpkg-deb", {"--extract", deb_, root.path()}).exitCode, 0);
        const QString output = checkInNamespace(root.filePath("usr/bin/wenlo"));
        for (const QString& expected : kFullReport)
            QVERIFY2(output.contains(expected), qPrintable(expected + " not in the output above"));
        // The check beeps; where there is no sound card, that leaves the terminal quiet.
        QVERIFY(!output.contains("ALSA lib"));
        QVERIFY(!output.contains("passed over"));
    }

    // The program installed with cmake --install into a prefix that is then moved, or copied alone: it
    // finds its module relative to itself, or uses the one linked into it; a module file that is there
    // but unusable is named in the log.
    void installedProgramReportsWhereverItLies_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("unexpected");
        const QStringList noReport = {"Adapter Desc:", "GetInfo  OK"};
        QTest::newRow("moved prefix") << "moved" << kFullReport << QStringList{"failed", "ALSA lib", "passed over"};
        QTest::newRow("lone copy") << "lone" << kFullReport << QStringList{"failed", "ALSA lib", "passed over"};
        // Anyone may put files into a folder of the prefix: what lies there is not run, the built-in module
        // reports, and the log says why.
        QTest::newRow("module in a folder anyone may write")
            << "planted" << (QStringList(kFullReport) << "/moved/lib/wenlo/libiphlpapi.so was passed over: its folder")
            << QStringList{"failed", "ALSA lib"};
        QTest::newRow("module that cannot be loaded")
            << "broken module"
            << QStringList{"Call to GetAdaptersInfo failed: ", "/moved/lib/wenlo/libiphlpapi.so", kClosing} << noReport;
        QTest::newRow("module without the entry point")
            << "module without entry"
            << QStringList{"GetInfo  ERROR", "Call to GetAdaptersInfo failed: ", "/moved/lib/wenlo/libiphlpapi.so",
                           kClosing}
            << noReport;
    }
    void installedProgramReportsWhereverItLies() {
        WENLO_QT_NEED_NETNS();
        QFETCH(QString, layout);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, unexpected);
        QTemporaryDir root(kTrustedTemporary);
        const QString installed = root.filePath("installed"), moved = root.filePath("moved");
        QCOMPARE(run("cp", {"-a", WENLO_INSTALLED_PREFIX, installed}).exitCode, 0);
        QString program = moved + "/bin/wenlo";
        if (layout == "lone") {
            QVERIFY(QDir(root.path()).mkdir("lone"));
            program = root.filePath("lone/wenlo");
            QVERIFY(QFile::copy(installed + "/bin/wenlo", program));
        } else {
            QVERIFY(QDir().rename(installed, moved));
        }
        const QString module = moved + "/lib/wenlo/libiphlpapi.so";
        if (layout == "broken module") {
            QFile file(module);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a shared object\n");
        } else if (layout == "planted") {
            QFile file(module);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a shared object\n");
            QCOMPARE(run("chmod", {"0777", moved + "/lib/wenlo"}).exitCode, 0);
        } else if (layout == "module without entry") {
            QVERIFY(QFile::remove(module));
            QVERIFY(QFile::copy(WENLO_MODULE_WITHOUT_ENTRY, module));
        }
        const QString output = checkInNamespace(program);
        for (const QString& text : expected)
            QVERIFY2(output.contains(text), qPrintable(text + " not in the output above"));
        for (const QString& text : unexpected)
            QVERIFY2(!output.contains(text), qPrintable(text + " in the output above"));
    }
};

QTEST_MAIN(PackageTest)
#include "test_package.moc"
