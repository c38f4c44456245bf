/*
 * Runs report templates for the data module through the TMotorInformes interface. The program's
 * engine reads a template blob, lets a dialog title replace the template's title, and registers
 * the data sets and the session database on a fresh report::Engine. It then previews, prints, or
 * saves prepared pages. Two function-local statics are shared by every call: an installed engine
 * that replaces the program's, and a print destination that adjusts the printer after it is
 * configured. The designer entry point works on a copy of the bytes and writes it back only when
 * the designer saved.
 */
#include "MotorInformes.h"

#include "VistaPreviaInformes.h"

#include <QApplication>
#include <QPrinter>
#include <messages/Excepciones.h>
#include <messages/Impresoras.h>
#include <messages/Mensajes.h>
#include <report/Designer.h>
#include <report/Engine.h>
#include <report/Prepared.h>
#include <report/Printing.h>
#include <report/TemplateFile.h>
#include <startup/ModuloSesion.h>

namespace {

// The template of a blob; one of another program's is kept, never run.
report::Template LeerPlantilla(const QByteArray& plantilla)
{
    // The throw leaves Previsualizar, Imprimir or GuardarPaginas before any engine is built, so
    // nothing is prepared or printed for such a blob.
    if (!report::templatefile::isTemplate(plantilla))
        throw ELegajario(QStringLiteral("La plantilla no es de este programa: se conserva tal "
                                        "cual, pero no se puede previsualizar ni imprimir."));
    return report::templatefile::read(plantilla);
}

// The template as it runs: a title typed in the print dialog is the
// listing's title, printed where the template prints its title.
report::Template PlantillaDe(const QByteArray& plantilla, const TDatosInforme& datos)
{
    report::Template informe = LeerPlantilla(plantilla);
    // A title of blanks only, such as "   ", trims to empty and keeps the template's own title.
    if (!datos.Titulo.trimmed().isEmpty())
        informe.title = datos.Titulo;
    return informe;
}

std::function<void(QPrinter&)>& Destino()
{
    // This is empty until EstablecerDestinoImpresion sets it, so by default a print goes to the
    // printer exactly as configurePrinter left it.
    static std::function<void(QPrinter&)> destino;
    return destino;
}

// The template's own statements run on the module database.
void PrepararMotor(report::Engine& motor, const TDatosInforme& datos)
{
    for (const auto& [nombre, ds] : datos.DataSets)
        motor.addDataSet(nombre, ds);
    motor.setDatabase(&DatosSesion().BaseDatos);
    // This is null for free templates, which have no data set to walk row by row.
    motor.setReportDataSet(datos.DataSetInforme);
}

// The program's engine, preview and printing.
class TMotorPrograma : public TMotorInformes
{
public:
    bool Disenar(QByteArray& plantilla, bool& guardada, const QString& titulo,
                 const TDatosInforme& datos) override
    {
        return AbrirDisenadorInformes(plantilla, guardada, titulo, datos);
    }
    bool Previsualizar(const QByteArray& plantilla, const TDatosInforme& datos) override
    {
        const report::Template informe = PlantillaDe(plantilla, datos);
        report::Engine motor;
        PrepararMotor(motor, datos);
        PrevisualizarPlantilla(motor, informe);
        return true;
    }
    bool Imprimir(const QByteArray& plantilla, const TDatosInforme& datos, const QString& impresora,
                  int copias) override
    {
        const report::Template informe = PlantillaDe(plantilla, datos);
        report::Engine motor;
        PrepararMotor(motor, datos);
        // The pages are prepared before the printer is set up, so an engine failure throws before
        // any printer is configured or used.
        const report::PreparedReport paginas = motor.prepare(informe);
        QPrinter destino;
        report::configurePrinter(destino, impresora, copias);
        // The callback runs after configurePrinter, so whatever it sets on the printer, such as an
        // output file, overrides the configured printer.
        if (Destino())
            Destino()(destino);
        report::printReport(paginas, destino);
        return true;
    }
    void GuardarPaginas(const QByteArray& plantilla, const TDatosInforme& datos,
                        const QString& ruta) override
    {
        const report::Template informe = PlantillaDe(plantilla, datos);
        report::Engine motor;
        PrepararMotor(motor, datos);
        motor.prepare(informe).save(ruta);
    }
};

// This returns a reference to the static pointer, so EstablecerMotorInformes assigns through it
// and MotorInformes reads the same slot.
TMotorInformes*& Instalado()
{
    static TMotorInformes* motor = nullptr;
    return motor;
}

} // namespace

TMotorInformes& MotorInformes()
{
    static TMotorPrograma programa;
    // The program's engine is built on the first call even when another is installed. The
    // installed one is not owned and must outlive its use.
    return Instalado() ? *Instalado() : programa;
}

void EstablecerMotorInformes(TMotorInformes* motor)
{
    Instalado() = motor;
}

void EstablecerDestinoImpresion(std::function<void(QPrinter&)> destino)
{
    Destino() = std::move(destino);
}

bool AbrirDisenadorInformes(QByteArray& plantilla, bool& guardada, const QString& titulo,
                            const TDatosInforme& datos)
{
    // This is reset first so that a designer that never saves leaves it false.
    guardada = false;
    // The field list of the designer reads the program's data sets and runs
    // the template's own statements, as the preview will.
    report::Engine motor;
    PrepararMotor(motor, datos);
    // The designer's saves land in this copy, and each save overwrites the last. `plantilla` is
    // replaced only after designTemplate returns, and only if a save happened.
    QByteArray disenada = plantilla;
    const bool abierta = report::designTemplate(
        QApplication::activeWindow(), titulo, plantilla,
        [&](const QByteArray& bytes) {
            disenada = bytes;
            guardada = true;
        },
        &motor);
    if (guardada)
        plantilla = disenada;
    return abierta;
}
