#include "fixtures/form_fixture.h"

#include <QTest>
#include <QWindow>

using namespace wenlo;
using namespace wenlo::test;

class ScaleTest : public QObject {
    Q_OBJECT
private slots:
    void clientAreaIs794By316DevicePixels() {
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
