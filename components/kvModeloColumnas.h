#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <db/DataSetModel.h>

namespace db {
class DataSet;
class Field;
} // namespace db

// The columns of a list as the platform grid describes them: one line per
// column, "field<Tab>width<Tab>title", optionally followed by "<Tab>T" (read
// only) or "<Tab>F" and "<Tab>group". The rows and their fetching are those of
// a DataSetModel, so rows still come only as the view scrolls.
class TkvModeloColumnas : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TkvModeloColumnas(QObject* parent = nullptr);

    void setFilas(db::DataSetModel* filas);
    db::DataSetModel* Filas() const { return filas_; }
    db::DataSet* DataSet() const;

    // Lines given; with none, one per visible field of the dataset.
    void setLineas(const QStringList& lineas);
    QStringList Lineas() const;
    bool LineasDerivadas() const { return derivadas_; }

    db::Field* Campo(int columna) const;
    int ColumnaDe(const QString& campo) const;
    int Ancho(int columna) const;
    void setAncho(int columna, int caracteres);
    QString Titulo(int columna) const;
    bool SoloLectura(int columna) const;
    // The shown columns in a new order (a permutation of 0..columnCount-1);
    // the lines of fields the dataset lacks keep their places.
    void Reordenar(const QList<int>& orden);
    QStringList LineasReordenadas(const QList<int>& orden) const;

    // Whether cells of editable fields may be edited.
    void setEditable(bool on) { editable_ = on; }
    bool Editable() const { return editable_; }
    bool Permite(const QModelIndex& indice) const;

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& padre) const override;
    void fetchMore(const QModelIndex& padre) override;

    // The title of the column of this field is drawn bold (an ordering
    // chosen by its title); an empty name highlights none.
    void setCampoResaltado(const QString& campo);
    QString CampoResaltado() const { return resaltado_; }

    static QStringList Partes(const QString& linea) { return linea.split(QLatin1Char('\t')); }

private:
    struct Columna
    {
        int linea;
        db::Field* campo;
    };
    QString resaltado_;
    void reconstruir();
    void derivar();
    void alCambiarFilaActual(int fila);

    QPointer<db::DataSetModel> filas_;
    QList<QStringList> lineas_;
    QList<Columna> columnas_;
    bool derivadas_ = true;
    bool editable_ = false;
    int filaIndicador_ = -1;
};
