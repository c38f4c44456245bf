#pragma once

#include <QDialog>
#include <QVariant>

class QScrollArea;
class QWidget;

namespace scan {
class Device;
struct OptionDescriptor;
} // namespace scan

// The scanner's options before a scan, built from the descriptors its SANE
// backend gives: one editor per active single-valued option, grouped as the
// backend groups them; each change goes to the device at once, and the
// editors are built again when the backend says other options changed.
// "Aceptar" starts the scan, "Cancelar" leaves it. Each editor is named after
// its option ("mode", "resolution", ...).
class TFormOpcionesEscaner : public QDialog
{
    Q_OBJECT

public:
    // The device must outlive the dialog.
    explicit TFormOpcionesEscaner(scan::Device& dispositivo, QWidget* parent = nullptr);

private:
    void Construir();
    QWidget* CrearEditor(const scan::OptionDescriptor& opcion, const QVariant& valor);
    QWidget* EditorTexto(const scan::OptionDescriptor& opcion, const QVariant& valor);
    QWidget* EditorLista(const scan::OptionDescriptor& opcion, const QVariant& valor);
    QWidget* EditorNumero(const scan::OptionDescriptor& opcion, const QVariant& valor);
    QWidget* EditorBoton(const scan::OptionDescriptor& opcion);
    void Aplicar(int indice, const QVariant& valor);
    void Pulsar(int indice);
    void ReconstruirLuego();

    scan::Device& dispositivo_;
    QScrollArea* Opciones = nullptr;
    bool reconstruccionPendiente_ = false;
};
