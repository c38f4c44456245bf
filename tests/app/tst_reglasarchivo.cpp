// The filing rules' code tables: the labels and names of the origin codes, the
// statements each code reads and marks in the caller's database, the file-type
// icons and the file times the history records.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <data/ReglasArchivo.h>

// Each slot with a _data twin runs once per row its table adds, and the row name from addRow or
// newRow labels that case in the output; only fechasDeFichero has no table.
class TestReglasArchivo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void etiquetasDeOrigen_data();
    void etiquetasDeOrigen();
    void origenesEnElOrdenDeLasListas();
    void sentenciaDeOrigen_data();
    void sentenciaDeOrigen();
    void marcaDeArchivado_data();
    void marcaDeArchivado();
    void iconoDeTipoFichero_data();
    void iconoDeTipoFichero();
    void fechasDeFichero();
};

void TestReglasArchivo::etiquetasDeOrigen_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("corta");
    QTest::addColumn<QString>("larga");
    // Each row is code, short label, long label; FV and FX share the short label "Fra. Venta", as
    // FC and FY share "Fra. Compra", so only the long label tells the electronic invoice from the
    // plain one.
    const char* filas[][3] = {
        {"PR", "Pres. Venta", "Presupuesto"},
        {"PV", "Ped. Venta", "Pedido Venta"},
        {"PC", "Ped. Compra", "Pedido Compra"},
        {"AV", "Alb. Venta", "Albaran Venta"},
        {"AC", "Alb. Compra", "Albaran Compra"},
        {"FV", "Fra. Venta", "Factura Venta"},
        {"FX", "Fra. Venta", "FacturaE Venta"},
        {"FC", "Fra. Compra", "Factura Compra"},
        {"FY", "Fra. Compra", "FacturaE Compra"},
        {"RC", "Recibo Cobro", "Recibo Cobro"},
        {"RP", "Recibo Pago", "Recibo Pago"},
        {"RE", "Remesa", "Remesa"},
        {"LV", "Listados", "Listados Varios"},
        {"NO", "Nomina", "Nominas"},
        {"MH", "Mod. Hacienda", "Modelos Hacienda"},
        {"IA", "Inf. Anual", "Informes Anuales"},
        {"CL", "Clientes", "Clientes"},
        {"PO", "Proveedores", "Proveedores"},
        {"MA", "Mandatos Cobro", "Mandatos Cobro"},
        {"XX", "Otros", "Otros"},
        // Codes without labels, one unknown, none and a code in the wrong case.
        {"ST", "", ""},
        {"EX", "", ""},
        {"AP", "", ""},
        {"OT", "", ""},
        {"ZZ", "", ""},
        {"", "", ""},
        {"fv", "", ""},
    };
    // An empty code cannot name a row, so that row is called "none"; *f[0] is the code's first
    // character and is zero only for the empty string.
    for (const auto& f : filas)
        QTest::addRow("%s", *f[0] ? f[0] : "none") << f[0] << f[1] << f[2];
}

void TestReglasArchivo::etiquetasDeOrigen()
{
    QFETCH(QString, codigo);
    QFETCH(QString, corta);
    QFETCH(QString, larga);
    // Both label lookups must agree with the row; the last seven rows expect empty strings, which
    // also shows the lookup does not fold case, since "fv" gets nothing while "FV" gets "Fra.
    // Venta".
    QCOMPARE(EtiquetaCortaOrigen(codigo), corta);
    QCOMPARE(EtiquetaLargaOrigen(codigo), larga);
}

// The origin lists of the entry sheet and the search show this order.
void TestReglasArchivo::origenesEnElOrdenDeLasListas()
{
    // The order is neither alphabetical nor that of the label table: XX comes before FX and FY,
    // and ST, EX, AP and OT close the list; QCOMPARE on lists checks position by position, so any
    // reordering fails.
    const QStringList esperados{"PR Presupuestos",
                                "PV Pedidos de Venta",
                                "PC Pedidos de Compra",
                                "AV Albaranes de Venta",
                                "AC Albaranes de Compra",
                                "FV Facturas de Venta",
                                "FC Facturas de Compra",
                                "RC Cobros",
                                "RP Pagos",
                                "RE Remesas",
                                "LV Listados Varios",
                                "NO Nóminas",
                                "MH Modelos Hacienda",
                                "IA Informes Anuales",
                                "XX Otros",
                                "FX E-Facturas de Venta",
                                "FY E-Facturas de Compra",
                                "CL Ficha de Clientes",
                                "PO Ficha de Proveedores",
                                "MA Mandatos de Cobro",
                                "ST SAT",
                                "EX Expedientes",
                                "AP Apuntes",
                                "OT Otros Conta"};
    QStringList reales;
    for (const TOrigenDocumento& origen : OrigenesDocumento()) {
        const QString codigo = QLatin1String(origen.codigo);
        // The code is a char pointer read as Latin-1 and joined to its name by one space, so the
        // entry for NO must give "NO Nóminas".
        reales << codigo + QLatin1Char(' ') + NombreOrigenDocumento(codigo);
    }
    QCOMPARE(reales, esperados);
    // A code outside the list gets an empty name, not a placeholder.
    QVERIFY(NombreOrigenDocumento(QStringLiteral("ZZ")).isEmpty());
}

void TestReglasArchivo::sentenciaDeOrigen_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("desde"); // the FROM line; empty: no statement
    QTest::addColumn<QString>("parametro");

    const char* porDocumento[][2] = {
        {"FV", "FACTURASVENTA"},   {"FX", "FACTURASVENTA"},  {"FC", "FACTURASCOMPRA"},
        {"FY", "FACTURASCOMPRA"},  {"AV", "ALBARANESVENTA"}, {"AC", "ALBARANESCOMPRA"},
        {"PV", "PEDIDOSVENTA"},    {"PC", "PEDIDOSCOMPRA"},  {"PR", "PRESUPUESTOSVENTA"},
        {"RC", "DOCUMENTOSCOBRO"}, {"ST", "SATORDENES"},     {"MA", "MANDATOS_ADEUDOS_SEPA"},
    };
    // Every document code of the commercial program reads its table aliased D through
    // PARIDDOCUMENTO; the two invoice kinds share a table, so FV and FX both read FACTURASVENTA.
    for (const auto& [codigo, tabla] : porDocumento)
        QTest::addRow("O %s", codigo)
            << true << codigo << QStringLiteral("FROM %1 D").arg(tabla) << "PARIDDOCUMENTO";
    QTest::newRow("O CL") << true << "CL"
                          << "FROM CLIENTES"
                          << "PARCUENTA";
    QTest::newRow("O PO") << true << "PO"
                          << "FROM PROVEEDORES"
                          << "PARCUENTA";
    // These commercial codes, the unknown ZZ among them, must give an empty statement.
    for (const char* codigo : {"RP", "RE", "LV", "NO", "MH", "IA", "XX", "EX", "AP", "OT", "ZZ"})
        QTest::addRow("O %s", codigo) << true << codigo << QString() << QString();
    // Outside the commercial program the code does not matter: a known code, AP and the unknown ZZ
    // all read DIARIO through PARIDDOCUMENTO.
    for (const char* codigo : {"FV", "AP", "ZZ"})
        QTest::addRow("R %s", codigo) << false << codigo << "FROM DIARIO"
                                      << "PARIDDOCUMENTO";
}

void TestReglasArchivo::sentenciaDeOrigen()
{
    QFETCH(bool, comercial);
    QFETCH(QString, codigo);
    QFETCH(QString, desde);
    QFETCH(QString, parametro);
    // The statement comes back as a list of lines, and an empty list means there is nothing to
    // read.
    const QStringList sentencia = SentenciaDocumentoOrigen(comercial, codigo);
    if (desde.isEmpty()) {
        QVERIFY(sentencia.isEmpty());
        return;
    }
    // QStringList::contains matches whole entries, so the FROM clause must be a line of its own
    // with exactly this text, alias included.
    QVERIFY(sentencia.contains(desde));
    // Only the last line is checked, after upper-casing, for ":PARIDDOCUMENTO)" or ":PARCUENTA)",
    // so the parameter must sit right before a closing parenthesis on that line.
    QVERIFY(sentencia.last().toUpper().contains(QLatin1Char(':') + parametro + QLatin1Char(')')));
}

void TestReglasArchivo::marcaDeArchivado_data()
{
    QTest::addColumn<bool>("comercial");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("sentencia"); // empty: no mark

    const char* marcados[][3] = {
        {"PR", "PRESUPUESTOSVENTA", "IDPRESUPUESTOSVENTA"},
        {"PV", "PEDIDOSVENTA", "IDPEDIDOSVENTA"},
        {"PC", "PEDIDOSCOMPRA", "IDPEDIDOSCOMPRA"},
        {"AV", "ALBARANESVENTA", "IDALBARANESVENTA"},
        {"AC", "ALBARANESCOMPRA", "IDALBARANESCOMPRA"},
        {"FV", "FACTURASVENTA", "IDFACTURASVENTA"},
        {"FC", "FACTURASCOMPRA", "IDFACTURASCOMPRA"},
        {"ST", "SATORDENES", "IDSATORDENES"},
        {"MA", "MANDATOS_ADEUDOS_SEPA", "IDMANDATOS_SEPA"},
    };
    // The expected text is built per row; for PR it reads "UPDATE PRESUPUESTOSVENTA SET
    // LEGAJARIOSN=1 WHERE IDPRESUPUESTOSVENTA=4711", and MA's key IDMANDATOS_SEPA is not its table
    // name with ID in front.
    for (const auto& [codigo, tabla, clave] : marcados)
        QTest::addRow("O %s", codigo)
            << true << codigo
            << QStringLiteral("UPDATE %1 SET LEGAJARIOSN=1 WHERE %2=4711").arg(tabla, clave);
    // Electronic invoices keep their file's path instead; the rest have no row.
    for (const char* codigo : {"FX", "FY", "RC", "CL", "PO", "XX", "AP", "ZZ"})
        QTest::addRow("O %s", codigo) << true << codigo << QString();
    // The DIARIO statement has spaces around the first equals sign while the commercial ones have
    // none; QCOMPARE matches the whole string, so the spacing counts.
    for (const char* codigo : {"FV", "XX"})
        QTest::addRow("R %s", codigo)
            << false << codigo
            << QStringLiteral("UPDATE DIARIO SET LEGAJARIOSN = 1 WHERE IDDIARIO_DIA=4711");
}

void TestReglasArchivo::marcaDeArchivado()
{
    QFETCH(bool, comercial);
    QFETCH(QString, codigo);
    QFETCH(QString, sentencia);
    // An empty string stands for "no mark" for the rows that expect none.
    QCOMPARE(SentenciaMarcaArchivado(comercial, codigo, 4711), sentencia);
}

void TestReglasArchivo::iconoDeTipoFichero_data()
{
    QTest::addColumn<QString>("letra");
    QTest::addColumn<int>("icono");
    // The expected icon is the letter's position in this string, so P gives 0, W gives 1 and H
    // gives 12; the loop stops at the terminating zero.
    const char* letras = "PWETIMRDAXBOH";
    for (int i = 0; letras[i]; ++i)
        QTest::addRow("%c", letras[i]) << QString(QLatin1Char(letras[i])) << i;
    // Only a single upper-case letter from the string has an icon; lower case, two letters,
    // nothing or an unknown letter all give -1.
    QTest::newRow("lower case") << "p" << -1;
    QTest::newRow("two letters") << "PP" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("unknown") << "Z" << -1;
}

void TestReglasArchivo::iconoDeTipoFichero()
{
    QFETCH(QString, letra);
    QFETCH(int, icono);
    QCOMPARE(IconoTipoFichero(letra), icono);
}

void TestReglasArchivo::fechasDeFichero()
{
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    const QString ruta = carpeta.filePath(QStringLiteral("nota.pdf"));
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    // The write is closed before the time is set, so no later flush of the written bytes can move
    // the modification time away from this value.
    const QDateTime escrito = QDateTime(QDate(2023, 5, 17), QTime(9, 30, 15));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(escrito, QFileDevice::FileModificationTime));
    f.close();

    // Only the write time is compared exactly, because creation and access times depend on the
    // file system; the loop below checks them only against FechaCero.
    QCOMPARE(FechaFichero(ruta, TFechaFichero::Escritura), escrito);
    for (TFechaFichero tipo :
         {TFechaFichero::Creacion, TFechaFichero::UltimoAcceso, TFechaFichero::Escritura}) {
        QVERIFY(FechaFichero(ruta, tipo) != FechaCero());
        // A file that does not exist gives FechaCero for every kind of time.
        QCOMPARE(FechaFichero(carpeta.filePath(QStringLiteral("falta.pdf")), tipo), FechaCero());
    }
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, so these table checks need no display.
QTEST_GUILESS_MAIN(TestReglasArchivo)
#include "tst_reglasarchivo.moc"
