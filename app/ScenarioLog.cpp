// The log lines a scenario checks (log:warn, log:error): a sink on the default logger.
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "app/ScenarioInternal.h"

namespace tw::app {

namespace {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> warnings, errors;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line(msg.payload.data(), msg.payload.size());
    if (msg.level == spdlog::level::warn) warnings.push_back(std::move(line));
    else if (msg.level >= spdlog::level::err && msg.level != spdlog::level::off) errors.push_back(std::move(line));
  }
  void flush_() override {}
};

}  // namespace

struct LogCapture::Impl {
  std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::logger> logger;
  spdlog::level::level_enum level = spdlog::level::info;
  std::vector<spdlog::level::level_enum> sinkLevels;
};

LogCapture::LogCapture() : impl_(new Impl) {
  impl_->logger = spdlog::default_logger();
  auto& sinks = impl_->logger->sinks();
  // The other sinks keep showing what the chosen level shows; the logger itself lets warnings
  // through so that they can be checked even with --log-level error or off.
  impl_->level = impl_->logger->level();
  for (auto& s : sinks) {
    impl_->sinkLevels.push_back(s->level());
    if (s->level() < impl_->level) s->set_level(impl_->level);
  }
  impl_->sink->set_level(spdlog::level::warn);
  sinks.push_back(impl_->sink);
  if (impl_->level > spdlog::level::warn) impl_->logger->set_level(spdlog::level::warn);
}

LogCapture::~LogCapture() {
  auto& sinks = impl_->logger->sinks();
  std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(impl_->sink));
  for (size_t i = 0; i < sinks.size() && i < impl_->sinkLevels.size(); ++i) sinks[i]->set_level(impl_->sinkLevels[i]);
  impl_->logger->set_level(impl_->level);
  delete impl_;
}

void LogCapture::Clear() {
  impl_->sink->warnings.clear();
  impl_->sink->errors.clear();
}
const std::vector<std::string>& LogCapture::warnings() const { return impl_->sink->warnings; }
const std::vector<std::string>& LogCapture::errors() const { return impl_->sink->errors; }

}  // namespace tw::app
