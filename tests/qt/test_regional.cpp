// The window's log under the user's regional settings, as the program's own services read them: a German
// locale (LC_ALL, set by the test's registration with the locale compiled into the build folder), whose
// date and time differ from the defaults that the other window tests' C.UTF-8 gives.
#include "fixtures/form_fixture.h"
#include "log/datetime.h"
#include "platform/regional.h"

#include <QTest>

#include <clocale>
#include <string>

using namespace wenlo;
using namespace wenlo::test;

class RegionalTest : public QObject, FormFixture {
    Q_OBJECT

private slots:
    void theLogFollowsTheUsersRegionalSettings() {
        // The application object took the locale from the environment: it must be the German one, so that
        // a run that fell back to C cannot pass on the defaults.
        const char* timeLocale = std::setlocale(LC_TIME, nullptr);
        QVERIFY2(timeLocale && std::string(timeLocale).starts_with("de_DE"), timeLocale ? timeLocale : "(none)");
        Services services = recordingServices(host, rec);
        services.regionalSettings = QtServices().regionalSettings; // what the program reads them with
        openForm(std::move(services));
        form->ScanState.BeepOn = false;
        QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(logLines(*form).at(0)),
                 QStringLiteral("13.05.2010 09:05:07: office-pc: 192.168.1.20"));
    }
};

QTEST_MAIN(RegionalTest)
#include "test_regional.moc"
