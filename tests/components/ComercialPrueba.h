#pragma once

// The commercial company database of the fixtures, fresh for each test, with
// the program folder (and so its INI files) in the same temporary folder.

#include <BaseDatosPrueba.h>
#include <QDialog>
#include <QFile>
#include <RespuestasGuion.h>
#include <db/Database.h>
#include <functional>
#include <memory>

namespace prueba {

struct Comercial
{
    Carpeta carpeta;
    QString ruta = carpeta.ruta(QStringLiteral("comercial.fdb"));
    std::unique_ptr<db::Database> base;

    Comercial()
    {
        qputenv("LEGAJARIO_HOME", QFile::encodeName(carpeta.raiz()));
        CrearDesdeGuion(QStringLiteral(LEGAJARIO_SOURCE_DIR "/tests/fixtures/comercial.sql"), ruta);
        base = Conectar(ruta);
    }
    ~Comercial() { qunsetenv("LEGAJARIO_HOME"); }

    QString ini(const QString& nombre) const { return carpeta.ruta(nombre); }
};

// Answers from a script and drives the modal windows of the components
// instead of blocking on them.
class Guion : public RespuestasGuion
{
public:
    int EjecutarVentana(QDialog& ventana) override
    {
        ventanas.append(ventana.metaObject()->className());
        if (!alEjecutar)
            return QDialog::Rejected;
        ventana.show();
        const int resultado = alEjecutar(ventana);
        ventana.hide();
        return resultado;
    }

    std::function<int(QDialog&)> alEjecutar;
    QStringList ventanas;
};

} // namespace prueba
