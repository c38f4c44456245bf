#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

namespace db {
class DataSet;
}

// What a template gets from the program when it is loaded: the data sets of
// the data modules it may read, by component name, and the one its report
// bands walk row by row (none for free templates).
struct TDatosInforme
{
    QList<QPair<QString, db::DataSet*>> DataSets;
    db::DataSet* DataSetInforme = nullptr;
    // A listing's title typed in the print dialog: when not empty, the
    // template's title as it runs.
    QString Titulo;
};

// What the data module asks of the report engine. A template is one opaque
// byte stream here; only the engine reads it.
class TMotorInformes
{
public:
    virtual ~TMotorInformes() = default;

    // The designer on `plantilla`, with the window caption `titulo`. False when
    // the template cannot be loaded or there is no designer; `guardada` tells
    // whether the designer saved, and then `plantilla` holds what it saved.
    virtual bool Disenar(QByteArray& plantilla, bool& guardada, const QString& titulo,
                         const TDatosInforme& datos) = 0;
    // The preview window; false when the template cannot be loaded.
    virtual bool Previsualizar(const QByteArray& plantilla, const TDatosInforme& datos) = 0;
    // Prints `copias` copies on the printer named; false when the template
    // cannot be loaded.
    virtual bool Imprimir(const QByteArray& plantilla, const TDatosInforme& datos,
                          const QString& impresora, int copias) = 0;
    // Prepares the report and saves its pages in the engine's prepared-report
    // format to `ruta` (the printed-form copy).
    virtual void GuardarPaginas(const QByteArray& plantilla, const TDatosInforme& datos,
                                const QString& ruta) = 0;
};

// The engine in use: the program's, or the one a test installed.
TMotorInformes& MotorInformes();
// Not owned; nullptr goes back to the program's.
void EstablecerMotorInformes(TMotorInformes* motor);

// Where the program's prints go once the printer is chosen: tests point the
// printer at a PDF file. Null prints on the printer named.
void EstablecerDestinoImpresion(std::function<void(QPrinter&)> destino);

// The report designer, through which every template is edited: `guardada`
// tells whether the user saved, and `plantilla` then holds what was saved.
// False when the bytes are no template the designer can open.
bool AbrirDisenadorInformes(QByteArray& plantilla, bool& guardada, const QString& titulo,
                            const TDatosInforme& datos);
