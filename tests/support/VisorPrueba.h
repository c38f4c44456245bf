#pragma once

// A desktop of the test's own, set before GIO reads it: PDF files open in a
// viewer that writes to them a moment after it starts, as a clerk who changes
// the document and saves it does, and then ends.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace prueba {

class VisorQueCambiaPdf
{
public:
    // In initTestCase(), before anything asks the desktop for a program.
    void instalar()
    {
        QVERIFY(escritorio_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(ruta("datos")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ruta("config")));
        qputenv("XDG_DATA_DIRS", "/usr/share");
        QVERIFY(QDir().mkpath(ruta("datos/applications")));
        QVERIFY(QDir().mkpath(ruta("config")));
        const QString programa = ruta("visor-cambia.sh");
        escribir(programa, "#!/bin/sh\nsleep 0.3\necho cambiado >> \"$1\"\n");
        QVERIFY(QFile::setPermissions(programa,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        escribir(ruta("datos/applications/visor-cambia.desktop"),
                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Visor\nExec=%1 %f\n"
                                "MimeType=application/pdf;\n")
                     .arg(programa)
                     .toUtf8());
        escribir(ruta("config/mimeapps.list"),
                 "[Default Applications]\napplication/pdf=visor-cambia.desktop\n");
    }

private:
    QString ruta(const char* nombre) const { return escritorio_.filePath(QLatin1String(nombre)); }
    static void escribir(const QString& ruta, const QByteArray& datos)
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(datos), datos.size());
    }

    QTemporaryDir escritorio_;
};

} // namespace prueba
