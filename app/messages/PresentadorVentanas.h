#pragma once

#include "Presentador.h"

// The presenter of the running program: the program's own dialogs, Qt's file
// and folder dialogs and message boxes. Without a QApplication nothing can be
// shown: notices go to standard error and every question is declined.
class TPresentadorVentanas : public TPresentador
{
public:
    bool Aviso(const TDatosAviso& datos) override;
    bool AvisoError(const TDatosAvisoError& datos) override;
    bool Confirmacion(const TDatosConfirmacion& datos) override;
    std::optional<QString> Entrada(const TDatosEntrada& datos) override;
    void Mensaje(const QString& texto) override;
    bool PreguntaSiNo(const QString& texto) override;
    std::optional<QString> Fichero(const TDatosDialogoFichero& datos) override;
    std::optional<QString> Carpeta(const TDatosDialogoFichero& datos) override;
    std::optional<QStringList> Ficheros(const TDatosDialogoFichero& datos) override;
    void Pitido() override;
};

// Where a file or folder dialog starts: the folder its caller names, else the
// folder last used in that dialog (known by its title and filter), else the
// user's home; never the program's working folder.
QString CarpetaInicialDialogo(const TDatosDialogoFichero& datos);
// Keeps the folder of what was chosen in that dialog for its next opening.
void RecordarCarpetaDialogo(const TDatosDialogoFichero& datos, const QString& elegido);
