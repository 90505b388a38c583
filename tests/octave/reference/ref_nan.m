function x = ref_nan ()
  % The NaN that the processor's arithmetic produces, so that any NaN an
  % operation yields has the same bits whatever the operand order.
  x = Inf;
  x = x - x;
end
