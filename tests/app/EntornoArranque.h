#pragma once

// The databases of one start of the program, in a temporary folder that is
// also the program folder (LEGAJARIO_HOME), and the caller's command line.

#include <BaseDatosPrueba.h>
#include <QMap>
#include <QStringList>

namespace prueba {

inline QString Fixture(const char* nombre)
{
    return QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/") + QLatin1String(nombre);
}

// A module database as it was before the schema upgrade.
inline void CrearModuloAntiguo(const QString& ruta)
{
    CrearDesdeGuion(Fixture("modulo_antiguo.sql"), ruta);
}

struct Entorno
{
    Carpeta carpeta;
    QString modulo = carpeta.ruta(QStringLiteral("modulo.fdb"));
    QString comercial = carpeta.ruta(QStringLiteral("comercial.fdb"));
    QString contabilidad = carpeta.ruta(QStringLiteral("contabilidad.fdb"));
    QString administracion = carpeta.ruta(QStringLiteral("administracion.fdb"));

    explicit Entorno(bool antiguo = false)
    {
        qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta.raiz()));
        if (antiguo)
            CrearModuloAntiguo(modulo);
        else
            CrearBaseModulo(modulo);
        CrearDesdeGuion(Fixture("comercial.sql"), comercial);
    }
    void conContabilidad()
    {
        CrearDesdeGuion(Fixture("contabilidad.sql"), contabilidad);
        CrearDesdeGuion(Fixture("administracion.sql"), administracion);
    }

    // A full command line of the commercial program (start mode 5: the main
    // window and nothing else); `cambios` replaces arguments by number.
    QStringList argumentos(const QMap<int, QString>& cambios = {}, bool con18 = false) const
    {
        QStringList a{QStringLiteral("1"),  QStringLiteral("O"), Conexion(modulo),
                      Conexion(comercial),  Usuario(),           Clave(),
                      QStringLiteral("0"),  QStringLiteral("X"), QStringLiteral("X"),
                      QStringLiteral("5"),  QStringLiteral("0"), QStringLiteral("XX"),
                      QStringLiteral("XX"), QStringLiteral("0"), Clave(),
                      QStringLiteral("1"),  QStringLiteral("")};
        if (con18)
            a << Conexion(administracion);
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
            a[it.key() - 1] = it.value();
        return a;
    }
};

} // namespace prueba
