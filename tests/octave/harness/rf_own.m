function y = rf_own (x)
  % A copy of X with data of its own, so that writing into it in place can
  % touch neither X nor a literal in the code.
  y = zeros (size (x));
  y(:) = x(:);
end
