function [P, j] = ref_findRoot (P, k)
  % Root of zero-based node K; only the start node is re-pointed to it.
  j = k;
  while ! (P(j + 1) - 1.0 == j)
    j = ref_index (P(j + 1));
  end
  P(k + 1) = j + 1;
end
