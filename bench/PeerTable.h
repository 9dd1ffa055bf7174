#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Google Benchmark's console output, then one table: every run named
// "ours/<operation>/<size>" beside "<peer prefix><operation>/<size>" and
// "memcpy/<size>", with the ratios. With --benchmark_repetitions the best
// repetition counts: on a shared machine the others measure the neighbours.
class PeerTable : public benchmark::ConsoleReporter {
public:
    // `footnote` is printed under the table when not empty (say, that the peer
    // library was not built in).
    PeerTable(std::string peerPrefix, std::string peerLabel, std::string footnote = {})
        : _peerPrefix(std::move(peerPrefix))
        , _peerLabel(std::move(peerLabel))
        , _footnote(std::move(footnote)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string& name = run.run_name.function_name;
            const double ms = run.GetAdjustedRealTime();
            const auto it = _ms.find(name);
            if (it == _ms.end() || ms < it->second) _ms[name] = ms;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-42s %10s %10s %10s %9s %9s\n", "operation", "ours ms", (_peerLabel + " ms").c_str(),
                    "memcpy ms", ("/" + _peerLabel).c_str(), "/memcpy");
        for (const auto& [name, ms] : _ms) {
            if (name.rfind("ours/", 0) != 0) continue;
            const std::string operation = name.substr(5);
            const std::string size = operation.substr(operation.rfind('/') + 1);
            const double peer = find(_peerPrefix + operation), floor = find("memcpy/" + size);
            std::printf("%-42s %10.3f %10s %10s %9s %9s\n", operation.c_str(), ms, figure(peer).c_str(),
                        figure(floor).c_str(), ratio(ms, peer).c_str(), ratio(ms, floor).c_str());
        }
        if (!_footnote.empty()) std::printf("\n%s\n", _footnote.c_str());
    }

private:
    double find(const std::string& name) const {
        const auto it = _ms.find(name);
        return it == _ms.end() ? -1 : it->second;
    }
    static std::string figure(double ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", ms);
        return ms < 0 ? "-" : text;
    }
    static std::string ratio(double ours, double peer) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2fx", ours / peer);
        return peer <= 0 ? "-" : text;
    }

    std::string _peerPrefix, _peerLabel, _footnote;
    std::map<std::string, double> _ms;
};
