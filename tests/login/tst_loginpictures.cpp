#include "TestSupport.h"

#include "login/LoginPictures.h"

#include <QFile>
#include <QImage>

// The login dialog's pictures decoded ahead on a worker thread are the very
// pictures the dialog would read itself.
class LoginPicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void preloadedPicturesEqualTheResources()
    {
        const QStringList paths = LoginPictures::preloadedPaths();
        QVERIFY(paths.contains(QStringLiteral(":/login/login/login/login.png")));
        const QString other = QStringLiteral(":/login/login/login/login_back_1.png");
        QVERIFY(!paths.contains(other));

        // Not preloaded yet: read at once.
        QCOMPARE(LoginPictures::pixmap(paths.first()).toImage(), QPixmap(paths.first()).toImage());

        LoginPictures::preload();
        LoginPictures::preload(); // once
        for (const QString &path : paths) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
            const QPixmap preloaded = LoginPictures::pixmap(path);
            QVERIFY2(!preloaded.isNull(), qPrintable(path));
            QCOMPARE(preloaded.toImage(), QPixmap(path).toImage());
            QCOMPARE(LoginPictures::pixmap(path).cacheKey(),
                     preloaded.cacheKey()); // converted once
        }
        QVERIFY(QFile::exists(other));
        QCOMPARE(LoginPictures::pixmap(other).toImage(), QPixmap(other).toImage());
        QVERIFY(LoginPictures::pixmap(QStringLiteral(":/no/such/picture.png")).isNull());
    }
};

NQP_TEST_MAIN(LoginPicturesTest)
#include "tst_loginpictures.moc"
