#pragma once

#include <QDateTimeEdit>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>

// The main window. Its creation handler takes the caller's command line into
// the session values and opens the databases; its first show dispatches the
// start mode.
class TFormPrincipalLegajario : public QMainWindow
{
    Q_OBJECT

public:
    // `argumentos`: the caller's arguments, without the program name.
    explicit TFormPrincipalLegajario(const QStringList& argumentos, QWidget* parent = nullptr);
    ~TFormPrincipalLegajario() override;

    void FormCreate();
    void FormShow();
    void MostrarTitulo();

    // Start-up stopped with an error (its text), or the command line was empty.
    bool FalloArranque() const { return !errorArranque_.isEmpty(); }
    QString ErrorArranque() const { return errorArranque_; }
    bool SinParametros() const { return sinParametros_; }

    QDateTimeEdit* kvDBDateTimePickerFechaTrabajo = nullptr;
    QLabel* LabelInformacion = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CrearControles();
    void AbrirBasesDeDatos();
    void AbrirAdministracion();
    QString NombreEmpresa() const;

    QStringList argumentos_;
    QString errorArranque_;
    bool sinParametros_ = false;
    bool mostrada_ = false;
};

TFormPrincipalLegajario* FormPrincipalLegajario();
