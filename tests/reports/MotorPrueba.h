#pragma once

#include <MotorInformes.h>
#include <QFile>
#include <optional>
#include <report/Template.h>
#include <report/TemplateFile.h>

// A listing of document types (type 4010): a line per type, two lines to a
// page.
inline QByteArray PlantillaDeTipos()
{
    report::Template t;
    t.title = QStringLiteral("Tipos de documento");
    t.reportDataSet = QStringLiteral("qTiposDocumentos");
    report::Item nombre;
    nombre.kind = report::Item::Kind::Field;
    nombre.field = QStringLiteral("NOMBRE");
    nombre.width = 80;
    report::Band detalle;
    detalle.kind = report::Band::Kind::Detail;
    detalle.height = 120;
    detalle.items = {nombre};
    t.bands = {detalle};
    return report::templatefile::write(t);
}

// Records what the data module asks of the report engine, for the suites that
// run before a template is printed for real.
class TMotorPrueba : public TMotorInformes
{
public:
    struct Llamada
    {
        QString tipo;
        QByteArray plantilla;
        TDatosInforme datos;
        QString titulo;
        QString impresora;
        int copias = 0;
    };

    TMotorPrueba() { EstablecerMotorInformes(this); }
    ~TMotorPrueba() override { EstablecerMotorInformes(nullptr); }
    TMotorPrueba(const TMotorPrueba&) = delete;
    TMotorPrueba& operator=(const TMotorPrueba&) = delete;

    // What the designer saves; nothing: it is closed without saving.
    std::optional<QByteArray> guardar;
    // False: the template cannot be loaded.
    bool carga = true;
    QList<Llamada> llamadas;

    bool Disenar(QByteArray& plantilla, bool& guardada, const QString& titulo,
                 const TDatosInforme& datos) override
    {
        llamadas.append({QStringLiteral("disenar"), plantilla, datos, titulo, {}, 0});
        guardada = carga && guardar.has_value();
        if (guardada)
            plantilla = *guardar;
        return carga;
    }
    bool Previsualizar(const QByteArray& plantilla, const TDatosInforme& datos) override
    {
        llamadas.append({QStringLiteral("previsualizar"), plantilla, datos, {}, {}, 0});
        return carga;
    }
    bool Imprimir(const QByteArray& plantilla, const TDatosInforme& datos, const QString& impresora,
                  int copias) override
    {
        llamadas.append({QStringLiteral("imprimir"), plantilla, datos, {}, impresora, copias});
        return carga;
    }
    void GuardarPaginas(const QByteArray& plantilla, const TDatosInforme& datos,
                        const QString& ruta) override
    {
        llamadas.append({QStringLiteral("paginas"), plantilla, datos, ruta, {}, 0});
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly))
            f.write("PAGINAS " + plantilla);
    }
    QStringList Tipos() const
    {
        QStringList t;
        for (const Llamada& l : llamadas)
            t << l.tipo;
        return t;
    }
};
