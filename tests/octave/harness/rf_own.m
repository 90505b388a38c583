function y = rf_own (x)
  % A copy of X with data of its own, so that writing into it in place can
  % touch neither X nor a literal in the code. (Whole-array assignments such
  % as y(:) = x(:) may share X's data; an element assignment never does.)
  y = x;
  if ! isempty (y)
    y(1) = x(1);
  end
end
