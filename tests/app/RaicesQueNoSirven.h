#pragma once

// The shared roots the archive refuses, for the filing suites' data tables:
// the stored value ("%1" stands for an absolute folder of the suite's own)
// and the words the refusal gives.

#include <QString>
#include <QTest>
#include <QVariant>

namespace prueba {

inline void FilasRaicesQueNoSirven()
{
    QTest::addColumn<QVariant>("raiz");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("NULL") << QVariant() << "no tiene carpeta compartida";
    QTest::newRow("empty") << QVariant(QString()) << "no tiene carpeta compartida";
    QTest::newRow("relative") << QVariant(QStringLiteral("archivo_rel"))
                              << "no es una ruta absoluta";
    QTest::newRow("trailing spaces") << QVariant(QStringLiteral("%1  ")) << "espacios";
    QTest::newRow("leading space") << QVariant(QStringLiteral(" %1")) << "espacios";
}

// The row's root with its "%1" replaced by `carpeta`.
inline QVariant RaizDeLaFila(const QVariant& raiz, const QString& carpeta)
{
    if (raiz.isNull() || !raiz.toString().contains(QLatin1String("%1")))
        return raiz;
    return raiz.toString().arg(carpeta);
}

} // namespace prueba
