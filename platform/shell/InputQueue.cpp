// Input steps, one at a time.
#include "InputQueue.h"

namespace handset::shell {

// Drives jobs from a queue, with at most one step awaiting an answer. Answered, Ended and
// CheckTimeout all finish that step through StepDone, and Pump then goes on until the next wait or
// an empty queue.
void InputQueue::Add(std::vector<Step> steps, std::function<void(bool matched)> done) {
  jobs_.push_back(Job{std::move(steps), 0, true, std::move(done)});
  Pump();
}

void InputQueue::Answered(ProcessId pid, uint64_t seq, bool matched) {
  if (waiting_ && pid == waitPid_ && seq == waitSeq_) StepDone(matched);
}

void InputQueue::Ended(ProcessId pid) {
  if (waiting_ && waitPid_ == pid) StepDone(true);
}

void InputQueue::CheckTimeout(Clock::time_point now) {
  if (waiting_ && now - waitSince_ > kStepTimeout) StepDone(false);
}

void InputQueue::Pump() {
  while (!waiting_ && !jobs_.empty()) {
    Job& job = jobs_.front();
    if (job.next >= job.steps.size()) {
      Job finished = std::move(job);
      jobs_.pop_front();
      if (finished.done) finished.done(finished.matched);
      continue;
    }
    const Step step = job.steps[job.next++];
    if (own_(step)) continue;
    uint64_t seq = nextSeq_++;
    ProcessId target = send_(step, seq);
    if (target == 0) {
      job.matched = false;
      continue;
    }
    waiting_ = true;
    waitSeq_ = seq;
    waitPid_ = target;
    waitSince_ = Clock::now();
  }
}

void InputQueue::StepDone(bool matched) {
  waiting_ = false;
  if (!jobs_.empty() && !matched) jobs_.front().matched = false;
  Pump();
}

}  // namespace handset::shell
