// Export of a protocol file: each layer (cut, JSON, Fernet, pickle) on a
// 1 MiB regimen module, the whole file, reading it back, and the whole export
// of a large draft from its module text on.
#include "draft/regimen_draft.h"
#include "export/fernet.h"
#include "export/function_map.h"
#include "export/pickle_bytes.h"
#include "export/protocol_export.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"

#include <benchmark/benchmark.h>

using namespace kavenor;

namespace {

const Fernet &bench_key()
{
    static const Fernet key = *Fernet::from_key_text(*Fernet::generate_key_text());
    return key;
}

// A regimen module of about `size` characters, nearly all of it the
// comments of `create`, in Cyrillic with the characters JSON escapes.
QString module_of_size(qsizetype size)
{
    const QString line
        = QStringLiteral("    Контроль ЗАК і біохімії на {d[3]}, \"доза\" \\ \t%1\n");
    QString comments;
    comments.reserve(size + line.size());
    for (int n = 0; comments.size() < size; ++n)
        comments += line.arg(n);
    return QStringLiteral("#  Kavenor regimen module\nimport math\n\n"
                          "def regimen_title():\n    regimen_title = 'Великий'\n"
                          "    return regimen_title\n\n"
                          "def input_data():\n    return []\n\n"
                          "def create(var_dict):\n    comments = '''\n")
        + comments
        + QStringLiteral("'''\n    return comments\n\n"
                         "def regimen_info():\n    text_widget_text = ''\n    items = []\n"
                         "    return text_widget_text, items\n");
}

const QString &module_1mib()
{
    static const QString text = module_of_size(1 << 20);
    return text;
}

void set_bytes(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes"] = double(bytes);
}

void BM_ExportCut(benchmark::State &state)
{
    const QString &module = module_1mib();
    for (auto _ : state)
        benchmark::DoNotOptimize(convert_to_func_dict_from_code(module).size());
    set_bytes(state, module.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ExportCut)->Unit(benchmark::kMillisecond);

void BM_ExportJson(benchmark::State &state)
{
    const FunctionMap map = convert_to_func_dict_from_code(module_1mib());
    qsizetype size = 0;
    for (auto _ : state) {
        const auto json = function_map_json(map);
        size = json->size();
        benchmark::DoNotOptimize(json->constData());
    }
    set_bytes(state, size);
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond);

void BM_ExportFernet(benchmark::State &state)
{
    const QByteArray json = *function_map_json(convert_to_func_dict_from_code(module_1mib()));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench_key().encrypt(json)->constData());
    set_bytes(state, json.size());
}
BENCHMARK(BM_ExportFernet)->Unit(benchmark::kMillisecond);

void BM_ExportPickle(benchmark::State &state)
{
    const QByteArray token
        = *bench_key().encrypt(*function_map_json(convert_to_func_dict_from_code(module_1mib())));
    for (auto _ : state)
        benchmark::DoNotOptimize(pickle_bytes(token).constData());
    set_bytes(state, token.size());
}
BENCHMARK(BM_ExportPickle)->Unit(benchmark::kMillisecond);

// All four layers: what one export costs after the module is built.
void BM_ExportProtocolFile(benchmark::State &state)
{
    const QString &module = module_1mib();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto file = protocol_file_bytes(module, bench_key());
        size = file->bytes.size();
        benchmark::DoNotOptimize(file->bytes.constData());
    }
    set_bytes(state, size);
}
BENCHMARK(BM_ExportProtocolFile)->Unit(benchmark::kMillisecond);

// What kavenor-tool inspect does: unpickle, verify, decrypt, read the JSON.
void BM_InspectProtocolFile(benchmark::State &state)
{
    const QByteArray file = protocol_file_bytes(module_1mib(), bench_key())->bytes;
    for (auto _ : state) {
        const auto json = bench_key().decrypt(*unpickle_bytes(file));
        benchmark::DoNotOptimize(function_map_from_json(*json)->size());
    }
    set_bytes(state, file.size());
}
BENCHMARK(BM_InspectProtocolFile)->Unit(benchmark::kMillisecond);

// A draft far larger than a real regimen: 60 drugs over a year, with 2000
// lines of comments.
RegimenDraft large_draft()
{
    RegimenDraft draft;
    draft.title = QStringLiteral("Великий протокол");
    draft.days_num = QStringLiteral("365");
    for (int i = 0; i < 60; ++i) {
        DrugRow drug;
        drug.name = QStringLiteral("Препарат %1").arg(i);
        drug.units = i % 2 ? QStringLiteral("мг/кв.м.") : QStringLiteral("мг/кг");
        drug.default_dose = QString::number(10 + i);
        drug.route = QStringLiteral("в/в");
        drug.days = i % 3 ? QStringLiteral("1-365/7") : QStringLiteral("1,8,15");
        drug.freq = QStringLiteral("1р/д");
        drug.solvent = QStringLiteral(" + розрахувати 0.9% розчину натрію хлориду");
        drug.init_conc = QStringLiteral("20 мг/мл");
        drug.final_conc = QStringLiteral("0.4 мг/мл");
        draft.add_drug(drug);
    }
    QString comments;
    for (int line = 0; line < 2000; ++line)
        comments += QStringLiteral("%1. Контроль {d[%2]}, доза {%3_dose} мг\n")
                        .arg(line)
                        .arg(line % 365)
                        .arg(draft.rows[std::size_t(line % 60)].key);
    draft.comments_text = comments;
    draft.proto_text = generate_protocol_skeleton(draft).value();
    return draft;
}

// The export of the large draft: its module text, then the protocol file.
void BM_ExportLargeDraft(benchmark::State &state)
{
    const RegimenDraft draft = large_draft();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto file = protocol_file_bytes(build_module_text(draft), bench_key());
        size = file->bytes.size();
        benchmark::DoNotOptimize(file->bytes.constData());
    }
    set_bytes(state, size);
}
BENCHMARK(BM_ExportLargeDraft)->Unit(benchmark::kMillisecond);

} // namespace
