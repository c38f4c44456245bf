/*
 * Asks for the administrator password and records in Permiso whether it matched the session's.
 * Each press of Aceptar checks the typed text once through ClaveAdministradorCorrecta, then
 * empties the field and blanks the local copy. Both buttons close the dialog, so the caller reads
 * Permiso after the dialog returns.
 */
#include "PermisoAcceso.h"

#include "data/ClavesCarpeta.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "startup/ValoresSesion.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <kvControles.h>

bool ClaveAdministradorCorrecta(const QString& tecleada)
{
    const QString& clave = Sesion().ClaveAdministrador;
    // Both comparisons run, so an empty password takes as long as any other.
    const bool iguales = IgualesTiempoConstante(tecleada, clave);
    // An empty stored password refuses every answer, even an equally empty one that the comparison
    // found equal.
    return iguales && !clave.isEmpty() && !tecleada.isEmpty();
}

TFormPermisoAcceso::TFormPermisoAcceso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPermisoAcceso"));
    setWindowTitle(QStringLiteral("Permiso Acceso"));
    CrearControles();
}

TFormPermisoAcceso::~TFormPermisoAcceso() = default;

void TFormPermisoAcceso::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(QStringLiteral("Permiso Acceso Estructura Carpetas Legajario"), this);
    QFont titulo = LabelTitulo->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
    LabelTitulo->setFont(titulo);
    raiz->addWidget(LabelTitulo);
    LabelTexto = new QLabel(QStringLiteral("Indicar la clave del SYSDBA para poder acceder y "
                                           "modificar \nla estructura de carpetas de la Legajario"),
                            this);
    raiz->addWidget(LabelTexto);
    auto* fila = new QFormLayout;
    EditClave = new QLineEdit(this);
    EditClave->setObjectName(QStringLiteral("EditClave"));
    MostrarComoClave(*EditClave);
    // The dialog filters the field's own key presses; eventFilter below handles Enter.
    EditClave->installEventFilter(this);
    fila->addRow(QStringLiteral("Clave SYSDBA: "), EditClave);
    raiz->addLayout(fila);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BotonAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar y Salir"), this);
    // With autoDefault off, Cancel does not become the dialog's default button when it takes the
    // focus.
    BotonCancelar->setAutoDefault(false);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    raiz->addLayout(botones);
    EditClave->setFocus();

    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { BotonAceptarClick(); });
    ConectarProtegido(BotonCancelar, &QPushButton::clicked, this, [this] { BotonCancelarClick(); });
}

// Enter in the password moves on to "Aceptar"; it does not press it.
bool TFormPermisoAcceso::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == EditClave && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            BotonAceptar->setFocus();
            // Consuming the key keeps it from reaching the dialog, which would otherwise press the
            // default button on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFormPermisoAcceso::BotonAceptarClick()
{
    QString tecleada = EditClave->text();
    // The field is emptied before the check, so the typed text is gone from the window whatever
    // the outcome.
    EditClave->clear();
    const bool correcta = ClaveAdministradorCorrecta(tecleada);
    // Once the result is known, the local copy's characters are overwritten with zeros.
    tecleada.fill(QChar(0));
    // Set before accept(), so the value is in place when the caller's exec returns.
    Permiso = correcta ? 1 : 0;
    if (!correcta)
        MensajeTipo(QStringLiteral("Aviso"), QStringLiteral("\n\rContraseña Incorrecta"), 2, 1);
    // Accepted even after a wrong password: one attempt per opening, and Permiso, not the dialog's
    // result, carries the outcome.
    accept();
}

void TFormPermisoAcceso::BotonCancelarClick()
{
    EditClave->clear();
    // Cancel leaves Permiso at 0 whatever happened before.
    Permiso = 0;
    reject();
}
