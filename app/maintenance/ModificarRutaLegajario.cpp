/*
 * Lets the administrator change the shared folder path stored for document types. The path panel
 * stays hidden until BotonConfirmarClick accepts the typed administrator password; that sets
 * confirmado_, which BotonGuardarClick requires before it does anything. Saving checks the trimmed
 * path (non-empty, accepted by EsRaizValida, at most kLongitudRuta characters), asks for
 * confirmation, writes it to every row of TIPOSDOCUMENTOS in one transaction and accepts the
 * dialog. The database path shown is read from the session both when the dialog is shown and after
 * confirmation.
 */
#include "ModificarRutaLegajario.h"

#include "EjecucionDialogos.h"
#include "PermisoAcceso.h"
#include "ReglasTiposDocumentos.h"
#include "SeleccionarDirectorio.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <ShellTree.h>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>
#include <kvControles.h>

namespace {

const QString kTitulo = QStringLiteral("Ruta de Ubicación de Ficheros LEGAJARIO");
// Used both as the edit's maximum length and in the length check of BotonGuardarClick.
constexpr int kLongitudRuta = 200; // TIPOSDOCUMENTOS.RUTACARPETACOMPARTIDA

} // namespace

TFormModificarRutaLegajario::TFormModificarRutaLegajario(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormModificarRutaLegajario"));
    setWindowTitle(kTitulo);
    CrearControles();
}

TFormModificarRutaLegajario::~TFormModificarRutaLegajario() = default;

void TFormModificarRutaLegajario::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(kTitulo, this);
    QFont titulo = LabelTitulo->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
    LabelTitulo->setFont(titulo);
    raiz->addWidget(LabelTitulo);

    auto* administrador = new QGroupBox(this);
    auto* filas = new QFormLayout(administrador);
    // The user is fixed and disabled; only the password typed next to it is checked.
    EditUsuario = new QLineEdit(QStringLiteral("SYSDBA"), administrador);
    EditUsuario->setEnabled(false);
    filas->addRow(QStringLiteral("Usuario"), EditUsuario);
    EditContrasena = new QLineEdit(administrador);
    EditContrasena->setObjectName(QStringLiteral("EditContrasena"));
    MostrarComoClave(*EditContrasena);
    auto* filaClave = new QHBoxLayout;
    filaClave->addWidget(EditContrasena);
    BotonConfirmar = new QPushButton(QStringLiteral(" Confirmar"), administrador);
    BotonConfirmar->setToolTip(QStringLiteral("Confirmar datos"));
    filaClave->addWidget(BotonConfirmar);
    filas->addRow(QStringLiteral("Contraseña"), filaClave);
    filas->addRow(
        new QLabel(QStringLiteral("Esta configuración de cambio de la ubicación de "
                                  "ficheros de Legajario,\nsólo debe ser realizado por el "
                                  "administrador (SYSDBA)"),
                   administrador));
    raiz->addWidget(administrador);

    PanelRuta = new QGroupBox(this);
    auto* ruta = new QFormLayout(PanelRuta);
    ruta->addRow(new QLabel(QStringLiteral("Base de Datos de Legajario (.FDB)"), PanelRuta));
    EditBaseDatos = new QLineEdit(PanelRuta);
    EditBaseDatos->setReadOnly(true);
    ruta->addRow(QStringLiteral("B.D."), EditBaseDatos);
    auto* informacion = new QLabel(QStringLiteral("La Base de Datos de Legajario la indica el "
                                                  "programa que llama a Legajario en su "
                                                  "configuración."),
                                   PanelRuta);
    informacion->setWordWrap(true);
    ruta->addRow(informacion);
    ruta->addRow(new QLabel(QStringLiteral("Ruta de ficheros documentales"), PanelRuta),
                 new QLabel(QStringLiteral("(Pdf, Word, Excel, JPG, ...)"), PanelRuta));
    EditRutaUbicacionActual = new QLineEdit(PanelRuta);
    EditRutaUbicacionActual->setObjectName(QStringLiteral("EditRutaUbicacionActual"));
    EditRutaUbicacionActual->setMaxLength(kLongitudRuta);
    auto* filaRuta = new QHBoxLayout;
    filaRuta->addWidget(EditRutaUbicacionActual);
    BotonExaminar = new QToolButton(PanelRuta);
    BotonExaminar->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BotonExaminar->setToolTip(QStringLiteral("Confirmar datos"));
    filaRuta->addWidget(BotonExaminar);
    ruta->addRow(QStringLiteral("Ruta"), filaRuta);
    // Hidden until the password is confirmed; BotonConfirmarClick shows it and resizes the dialog
    // to fit.
    PanelRuta->hide();
    raiz->addWidget(PanelRuta);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BotonGuardar = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                   QStringLiteral("Guardar"), this);
    BotonGuardar->setToolTip(QStringLiteral("Guardar y Confirmar Cambios"));
    // Neither button is auto-default, so pressing Enter in an edit does not trigger Guardar or
    // Cerrar through them.
    BotonGuardar->setAutoDefault(false);
    BotonCerrar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                  QStringLiteral("Cerrar"), this);
    BotonCerrar->setToolTip(QStringLiteral("Cerrar la Ventana"));
    BotonCerrar->setAutoDefault(false);
    botones->addWidget(BotonGuardar);
    botones->addWidget(BotonCerrar);
    raiz->addLayout(botones);
    resize(560, 200);

    ConectarProtegido(BotonConfirmar, &QPushButton::clicked, this,
                      [this] { BotonConfirmarClick(); });
    ConectarProtegido(BotonExaminar, &QToolButton::clicked, this, [this] { BotonExaminarClick(); });
    ConectarProtegido(BotonGuardar, &QPushButton::clicked, this, [this] { BotonGuardarClick(); });
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormModificarRutaLegajario::showEvent(QShowEvent* evento)
{
    // Refreshed on every show, so a reused dialog displays the session's current path.
    EditBaseDatos->setText(Sesion().RutaBaseDatosCopia);
    QDialog::showEvent(evento);
}

void TFormModificarRutaLegajario::BotonConfirmarClick()
{
    // The edit is cleared before the check and the local copy is filled with zeros right after it,
    // so the typed password stays in neither; a wrong password has to be typed again in full.
    QString tecleada = EditContrasena->text();
    EditContrasena->clear();
    const bool correcta = ClaveAdministradorCorrecta(tecleada);
    tecleada.fill(QChar(0));
    if (!correcta) {
        MensajeAvisoError(QStringLiteral("\t\nAviso"),
                          QStringLiteral(" Introduzca la Clave de SYSDBA correcta"), 0);
        return;
    }
    // Nothing in this dialog resets confirmado_, so once confirmed the panel and Guardar stay
    // usable for the rest of the dialog's life.
    confirmado_ = true;
    EditBaseDatos->setText(Sesion().RutaBaseDatosCopia);
    PanelRuta->show();
    adjustSize();
}

void TFormModificarRutaLegajario::BotonExaminarClick()
{
    TFormSeleccionarDirectorio selector(this);
    // The chooser opens at the current text; accepting it with an empty path leaves the edit
    // unchanged.
    selector.Direccion->SetPath(EditRutaUbicacionActual->text());
    if (EjecutarDialogo(selector) != QDialog::Accepted)
        return;
    const QString ruta = selector.Direccion->Path();
    if (!ruta.isEmpty())
        EditRutaUbicacionActual->setText(ruta);
}

void TFormModificarRutaLegajario::BotonGuardarClick()
{
    // Without a confirmed password Guardar does nothing, not even show a message.
    if (!confirmado_)
        return;
    const QString ruta = EditRutaUbicacionActual->text().trimmed();
    if (ruta.isEmpty()) {
        MensajeAviso(QStringLiteral("\t\n\t\nIndique la nueva Ruta de Ubicación de Ficheros."));
        return;
    }
    // Checks run in order (empty, root, length) and the first failure shows its own message and
    // stops, so a too-long invalid root reports only the root.
    if (!EsRaizValida(ruta)) {
        MensajeAviso(AvisoRaizNoValida());
        return;
    }
    // Measured after trimming, so surrounding spaces do not count against the 200 characters.
    if (ruta.size() > kLongitudRuta) {
        MensajeAviso(QStringLiteral("\t\n\t\nLa ruta no puede tener más de %1 caracteres.")
                         .arg(kLongitudRuta));
        return;
    }
    if (!ConfirmarProceso(QStringLiteral("Cambiar Ruta de Ubicación de Ficheros LEGAJARIO"),
                          QStringLiteral("\n\n¿ Deseas cambiar la Ruta de Ubicación de Ficheros "
                                         "Legajario ?\n\n Nueva Ruta: ") +
                              ruta))
        return;
    db::Database& base = DatosSesion().BaseDatos;
    // If execute throws, commit and accept are never reached and the dialog stays open with the
    // path as typed.
    db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
    // No WHERE clause: every document type gets the same path.
    db::execute(base, QStringLiteral("UPDATE TIPOSDOCUMENTOS SET RUTACARPETACOMPARTIDA = :ParRuta"),
                {{QStringLiteral("ParRuta"), ruta}});
    unidad.commit();
    // The edit is given the trimmed text, which is exactly what was stored.
    EditRutaUbicacionActual->setText(ruta);
    accept();
}
