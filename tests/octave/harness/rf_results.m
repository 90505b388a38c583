function [passed, failed] = rf_results (action)
  % Keeps the tally of one test run.
  persistent counts
  if isempty (counts) || strcmp (action, 'reset')
    counts = [0 0];
  end
  switch action
    case 'pass'
      counts(1) += 1;
    case 'fail'
      counts(2) += 1;
  end
  passed = counts(1);
  failed = counts(2);
end
