/*
 * Shows the main window at a device pixel ratio of 1.25 and checks that what it paints measures
 * 794 by 316 device pixels, using the Tahoma typeface that the layout is drawn for; when Tahoma
 * cannot be found, the test cannot run.
 */
#include "fixtures/form_fixture.h"
#include "fixtures/must_run.h"
#include "frontends/qt/desktop.h"

#include <QFontInfo>
#include <QTest>
#include <QWindow>

using namespace wenlo;
using namespace wenlo::test;

class ScaleTest : public QObject {
    Q_OBJECT
private slots:
    // With the layout's typeface, as the program installs it.
    void initTestCase() {
        InstallFallbackFonts();
        if (QFontInfo(QFont(QStringLiteral("Tahoma"))).family() != QLatin1String("Tahoma"))
            WENLO_QT_CANNOT_RUN("Tahoma is missing (Wine's copy comes with fonts-wine)");
    }
    void clientAreaIs794By316DevicePixels() {
        // The expected size holds only at this ratio, so a run with another scale factor fails
        // here rather than on the size.
        QCOMPARE(qApp->devicePixelRatio(), 1.25);
        FakeHost host;
        Recorder rec;
        TForm3 form(recordingServices(host, rec));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // What the window paints, in device pixels.
        QCOMPARE(form.grab().size(), QSize(794, 316));
    }
};

QTEST_MAIN(ScaleTest)
#include "test_scale.moc"
