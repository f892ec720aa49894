#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

struct sImportTemplateInfo;

// Reads the replies of the gateway's import-template service
// ("/kx_nqp_sysbar/tiOrderModelChange/"). Stateless; one object for the run.
class template_import_json : public QObject
{
    Q_OBJECT

public:
    static template_import_json *instance();

    // Update, delete and set default: true when "success" is true.
    bool parseResult(const QByteArray &reply) const;
    // "/f10": on success modelId and the item ids (appended to seqIds); on a
    // refusal errorText gets the reply's "errorMessage".
    bool parseCreateResult(const QByteArray &reply, QString &modelId, QStringList &seqIds,
                           QString *errorText = nullptr) const;
    // "/f02": appends one new record per template; the caller owns them.
    void parseTemplateList(const QByteArray &reply, QVector<sImportTemplateInfo *> &out) const;
    // "/f14": rewrites the entries of the record from the data kept under its
    // key; overseasLayout picks the overseas field ranges.
    void parseColumnRelations(const QByteArray &reply, sImportTemplateInfo *record,
                              bool overseasLayout) const;

private:
    template_import_json() = default;
};
